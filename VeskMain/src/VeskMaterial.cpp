/*
 * Keeps a material's techniques and their passes, and picks the technique to render with. load()
 * loads each technique and lists the supported ones in order of creation; getBestTechnique() calls
 * it on demand and returns the first of that list. A material deletes its techniques and a
 * technique its passes, so pointers handed out end with their owner.
 */
#include "VeskMaterial.h"

#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"

namespace Vesk {

Technique::Technique(Material* parent) : mParent(parent) {}

Technique::~Technique() { removeAllPasses(); }

Pass* Technique::createPass()
{
    // The index is the pass count before the insertion, so it equals the position getPass expects:
    // the third pass gets 2.
    Pass* pass = new Pass(this, static_cast<unsigned short>(mPasses.size()));
    mPasses.push_back(pass);
    if (mParent)
        mParent->_notifyNeedsRecompile();
    return pass;
}

Pass* Technique::getPass(unsigned short index) const
{
    if (index >= mPasses.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Pass index " + StringConverter::toString(static_cast<unsigned int>(index)) + " out of range (" +
                        StringConverter::toString(static_cast<unsigned int>(mPasses.size())) + " passes)",
                    "Technique::getPass");
    return mPasses[index];
}

void Technique::removeAllPasses()
{
    for (Pass* p : mPasses)
        delete p;
    mPasses.clear();
    // ~Technique comes through here too, so the parent can be called while removeAllTechniques is
    // still looping over mTechniques; the notification must not change that list.
    if (mParent)
        mParent->_notifyNeedsRecompile();
}

void Technique::_load()
{
    for (Pass* p : mPasses)
        p->_load();
}

bool Technique::isSupported() const
{
    // A technique without passes counts as supported.
    for (Pass* p : mPasses)
        if (!p->isSupported())
            return false;
    return true;
}

Material::Material(const String& name) : mName(name), mLoaded(false) {}

Material::~Material() { removeAllTechniques(); }

Technique* Material::createTechnique()
{
    Technique* t = new Technique(this);
    mTechniques.push_back(t);
    // The supported list does not know the new technique yet, so the next getBestTechnique has to
    // load again.
    mLoaded = false;
    return t;
}

Technique* Material::getTechnique(unsigned short index) const
{
    if (index >= mTechniques.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Technique index " + StringConverter::toString(static_cast<unsigned int>(index)) + " out of range (" +
                        StringConverter::toString(static_cast<unsigned int>(mTechniques.size())) + " techniques)",
                    "Material::getTechnique");
    return mTechniques[index];
}

void Material::removeAllTechniques()
{
    for (Technique* t : mTechniques)
        delete t;
    mTechniques.clear();
    // This list holds the same pointers without owning them, so it must be emptied along with the
    // owning one.
    mSupportedTechniques.clear();
    mLoaded = false;
}

void Material::load()
{
    // Emptied first, or a second load would list each supported technique twice.
    mSupportedTechniques.clear();
    for (size_t i = 0; i < mTechniques.size(); ++i)
    {
        Technique* t = mTechniques[i];
        try
        {
            t->_load();
        }
        catch (const Exception& e)
        {
            // A technique whose programs do not load is passed over, not the material.
            LogManager::getSingleton().logMessage("Material " + mName + " technique " +
                                                  StringConverter::toString(static_cast<unsigned int>(i)) +
                                                  " is not supported: " + e.getDescription());
            continue;
        }
        if (t->isSupported())
            mSupportedTechniques.push_back(t);
        else
            LogManager::getSingleton().logMessage("Material " + mName + " technique " +
                                                  StringConverter::toString(static_cast<unsigned int>(i)) + " is not supported");
    }
    // Set even if no technique is supported, so getBestTechnique then returns null without
    // repeating the load on each call.
    mLoaded = true;
}

Technique* Material::getBestTechnique(unsigned short, const Renderable*)
{
    if (!mLoaded)
        load();
    return mSupportedTechniques.empty() ? 0 : mSupportedTechniques.front();
}

}
