#ifndef VESK_MATERIAL_H
#define VESK_MATERIAL_H

#include "VeskPass.h"

#include <memory>
#include <vector>

namespace Vesk {

class Material;
class Renderable;

/// One way of drawing a material: its passes, in order.
class _VeskExport Technique : public AllocatedObject
{
public:
    explicit Technique(Material* parent);
    ~Technique();

    Technique(const Technique&) = delete;
    Technique& operator=(const Technique&) = delete;

    Material* getParent() const { return mParent; }

    /// A new pass at the end.
    Pass* createPass();
    /// Raises InvalidParametersException for an index past the last pass.
    Pass* getPass(unsigned short index) const;
    unsigned short getNumPasses() const { return static_cast<unsigned short>(mPasses.size()); }
    void removeAllPasses();

    /// Loads the programs of every pass.
    void _load();
    /// Whether every pass runs on the active render system (programs loaded first).
    bool isSupported() const;

private:
    Material* mParent;
    std::vector<Pass*> mPasses;
};

/** What a surface is drawn with: techniques in order of preference; the first one the
    render system supports is the one used. */
class _VeskExport Material : public AllocatedObject
{
public:
    explicit Material(const String& name);
    ~Material();

    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    const String& getName() const { return mName; }

    /// A new technique at the end (the least preferred).
    Technique* createTechnique();
    /// Raises InvalidParametersException for an index past the last technique.
    Technique* getTechnique(unsigned short index) const;
    unsigned short getNumTechniques() const { return static_cast<unsigned short>(mTechniques.size()); }
    void removeAllTechniques();

    /** Loads the programs of every technique and works out which techniques are
        supported; called by getBestTechnique when the material changed since. */
    void load();
    /** The first supported technique (for any level of detail and renderable: the
        material has one level), or null when none is supported. */
    Technique* getBestTechnique(unsigned short lodIndex = 0, const Renderable* rend = 0);
    /// Techniques or passes changed: the next getBestTechnique looks again.
    void _notifyNeedsRecompile() { mLoaded = false; }

private:
    String mName;
    std::vector<Technique*> mTechniques;
    std::vector<Technique*> mSupportedTechniques;
    bool mLoaded;
};

typedef std::shared_ptr<Material> MaterialPtr;

}

#endif
