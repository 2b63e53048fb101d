#ifndef VESK_STRING_INTERFACE_H
#define VESK_STRING_INTERFACE_H

#include "VeskMemoryAllocator.h"

namespace Vesk {

/// What kind of value a string parameter holds (for tools that show or check it).
enum ParameterType
{
    PT_BOOL,
    PT_REAL,
    PT_INT,
    PT_UNSIGNED_INT,
    PT_SHORT,
    PT_UNSIGNED_SHORT,
    PT_LONG,
    PT_UNSIGNED_LONG,
    PT_STRING,
    PT_VECTOR3,
    PT_MATRIX3,
    PT_MATRIX4,
    PT_QUATERNION,
    PT_COLOURVALUE
};

struct _VeskExport ParameterDef
{
    String name;
    String description;
    ParameterType paramType;
    ParameterDef(const String& newName, const String& newDescription, ParameterType newType)
        : name(newName), description(newDescription), paramType(newType)
    {
    }
};
typedef std::vector<ParameterDef> ParameterList;

/** Reads and writes one parameter of an object through its text form. The target is
    the object's StringInterface: cast it back through StringInterface, not directly. */
class _VeskExport ParamCommand
{
public:
    virtual ~ParamCommand() {}
    virtual String doGet(const void* target) const = 0;
    virtual void doSet(void* target, const String& val) = 0;
};

/// The parameters of one class: their definitions in order and the commands behind them.
class _VeskExport ParamDictionary
{
public:
    void addParameter(const ParameterDef& paramDef, ParamCommand* paramCmd);
    const ParameterList& getParameters() const { return mParamDefs; }
    /// The command of a parameter, or null.
    ParamCommand* getParamCommand(const String& name) const;

private:
    ParameterList mParamDefs;
    std::map<String, ParamCommand*> mParamCommands;
};

/** Objects whose settings can be read and written by name as text (programs from
    scripts and parameter lists). Each class has one dictionary per process, named by
    the class; the commands it holds are not owned. A module that put commands of its
    own into a dictionary removes that dictionary before it is unloaded. */
class _VeskExport StringInterface
{
public:
    virtual ~StringInterface() {}

    /// The dictionary of this object's class, or null before one was created.
    ParamDictionary* getParamDictionary();
    const ParamDictionary* getParamDictionary() const;
    const ParameterList& getParameters() const;

    /// False when the class has no parameter of that name.
    virtual bool setParameter(const String& name, const String& value);
    /// Sets each pair that names a parameter; others are ignored.
    virtual void setParameterList(const NameValuePairList& paramList);
    /// The text of a parameter, empty when there is none of that name.
    virtual String getParameter(const String& name) const;
    /// Copies every parameter this object has that the other knows too.
    virtual void copyParametersTo(StringInterface* dest) const;

    /// Forgets every dictionary.
    static void cleanupDictionary();
    /// Forgets one class's dictionary (its commands may be about to go with their module).
    static void removeParamDictionary(const String& className);

protected:
    /** Selects the dictionary named after the class, creating it when absent. True when
        it was created now: the caller then adds the parameters. */
    bool createParamDictionary(const String& className);

private:
    String mParamDictName;
};

}

#endif
