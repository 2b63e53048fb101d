// Fuzzes resource names: ResourceGroupManager::openResource and resourceExists with any
// byte string as the name, over a location that holds files, a sub-folder, a link
// pointing out of it and one pointing inside it, next to a folder that must stay
// unreachable.
//
// Beyond the sanitizers it checks what must hold for every name: a name is opened
// exactly when resourceExists says it exists; what is opened lies inside the location
// (the secret file's text is never read); a name the safety check refuses never opens;
// and a refused or missing name raises the engine's exception, nothing else.

#include "VeskDataStream.h"
#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskResourceGroupManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace Vesk;

namespace {

const char kSecret[] = "vesk fuzz: outside the location";
const String kGroup = "Fuzz";
fs::path gRoot;

void write(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

void removeRoot()
{
    std::error_code ec;
    fs::remove_all(gRoot, ec);
}

/// The engine objects and the files, made once for the whole run.
void setUp()
{
    static LogManager* logs = [] {
        LogManager* lm = new LogManager();
        lm->createLog("fuzz_resource_names.log", true, false, true);
        return lm;
    }();
    (void)logs;

    gRoot = fs::temp_directory_path() / ("vesk-fuzz-resources-" + std::to_string(::getpid()));
    const fs::path media = gRoot / "media";
    write(media / "a.txt", "a");
    write(media / "sub" / "b.txt", "b");
    write(media / "sub" / "deeper" / "c.txt", "c");
    write(gRoot / "secret" / "key.txt", kSecret);
    std::error_code ec;
    fs::create_symlink("../secret/key.txt", media / "out.txt", ec);
    fs::create_directory_symlink("../secret", media / "outdir", ec);
    fs::create_symlink("sub/b.txt", media / "in.txt", ec);
    std::atexit(removeRoot);

    ResourceGroupManager* rgm = new ResourceGroupManager();
    rgm->addResourceLocation(media.string(), "FileSystem", kGroup);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (setUp(), true);
    (void)ready;
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();

    const String name(reinterpret_cast<const char*>(data), size);
    const bool safe = ResourceGroupManager::isSafeResourceName(name);
    const bool exists = rgm.resourceExists(kGroup, name);
    bool opened = false;
    try
    {
        DataStreamPtr stream = rgm.openResource(name, kGroup, false);
        opened = true;
        std::string text(stream->size(), '\0');
        text.resize(stream->read(&text[0], text.size()));
        if (text == kSecret)
        {
            std::fprintf(stderr, "resource name escaped its location: '%s'\n", name.c_str());
            std::abort();
        }
    }
    catch (const Exception&)
    {
    }
    if (opened != exists || (opened && !safe))
    {
        std::fprintf(stderr, "'%s': opened %d, exists %d, safe %d\n", name.c_str(), opened, exists, safe);
        std::abort();
    }
    return 0;
}
