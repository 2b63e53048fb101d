/*
 * Gives objects named parameters that are read and set as text. Objects with the same dictionary
 * name share one dictionary, kept in a static map; an object stores the name and looks the
 * dictionary up on each call, and the dictionary leads to the command that does the get or set.
 * createParamDictionary() has to run before an object's parameters can be reached.
 */
#include "VeskStringInterface.h"

namespace Vesk {

namespace {

std::map<String, ParamDictionary>& dictionaries()
{
    // Built on first use, so it is ready even for callers that run during static initialisation.
    static std::map<String, ParamDictionary> dicts;
    return dicts;
}

}

void ParamDictionary::addParameter(const ParameterDef& paramDef, ParamCommand* paramCmd)
{
    mParamDefs.push_back(paramDef);
    mParamCommands[paramDef.name] = paramCmd;
}

ParamCommand* ParamDictionary::getParamCommand(const String& name) const
{
    auto it = mParamCommands.find(name);
    return it == mParamCommands.end() ? 0 : it->second;
}

bool StringInterface::createParamDictionary(const String& className)
{
    // Set even if the dictionary exists, so later objects find it too. The result is true only
    // when the dictionary is new and still needs its parameters added.
    mParamDictName = className;
    auto& dicts = dictionaries();
    if (dicts.count(className))
        return false;
    dicts[className];
    return true;
}

ParamDictionary* StringInterface::getParamDictionary()
{
    auto& dicts = dictionaries();
    auto it = dicts.find(mParamDictName);
    // Points into the map; adding other dictionaries leaves it valid, but erasing this one does
    // not.
    return it == dicts.end() ? 0 : &it->second;
}

const ParamDictionary* StringInterface::getParamDictionary() const
{
    return const_cast<StringInterface*>(this)->getParamDictionary();
}

const ParameterList& StringInterface::getParameters() const
{
    static const ParameterList empty;
    const ParamDictionary* dict = getParamDictionary();
    return dict ? dict->getParameters() : empty;
}

bool StringInterface::setParameter(const String& name, const String& value)
{
    ParamDictionary* dict = getParamDictionary();
    ParamCommand* cmd = dict ? dict->getParamCommand(name) : 0;
    if (!cmd)
        return false;
    cmd->doSet(this, value);
    return true;
}

void StringInterface::setParameterList(const NameValuePairList& paramList)
{
    // Unknown names are skipped, since the false from setParameter() is ignored.
    for (const auto& kv : paramList)
        setParameter(kv.first, kv.second);
}

String StringInterface::getParameter(const String& name) const
{
    const ParamDictionary* dict = getParamDictionary();
    ParamCommand* cmd = dict ? dict->getParamCommand(name) : 0;
    return cmd ? cmd->doGet(this) : String();
}

void StringInterface::copyParametersTo(StringInterface* dest) const
{
    // Values travel as text, and parameters that the target does not know are passed over.
    for (const ParameterDef& def : getParameters())
        dest->setParameter(def.name, getParameter(def.name));
}

void StringInterface::cleanupDictionary() { dictionaries().clear(); }

void StringInterface::removeParamDictionary(const String& className) { dictionaries().erase(className); }

}
