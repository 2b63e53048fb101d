// The configuration options as pure functions of display modes and sample counts.

// Before the GL headers, whose X11 macros clash with its names.
#include <gtest/gtest.h>

#include "VeskException.h"
#include "platform/VeskGLDisplayModeConfig.h"

using namespace Vesk;

namespace {

// Checks how display modes and sample counts turn into configuration options, and how those
// options turn into a window request, with no display involved. The modes below go through
// acceptModes once; the accepted list then feeds build, which fills the option map, and set, which
// changes one option and brings the dependent ones up to date. windowRequest reads the finished
// map back into typed fields and string parameters. Apart from acceptModes, these calls also take
// a source name, which heads their error texts. The list names 1024 x 768 x 32 at 60 twice, so
// that duplicates are covered too.
DisplayModeList sampleModes()
{
    return {{1024, 768, 32, 60}, {640, 480, 16, 60}, {800, 600, 32, 75}, {320, 240, 32, 60},
            {1024, 768, 16, 75}, {640, 480, 8, 60},  {800, 600, 16, 60}, {640, 480, 32, 85},
            {1024, 768, 32, 60}};
}

// A freshly built option map for each test. Member order matters: accepted is initialised before
// the constructor body hands it to build. The same list goes to set as well, because a new video
// mode takes its depths and frequencies from it.
struct Config
{
    DisplayModeList accepted = GLDisplayModeConfig::acceptModes(sampleModes());
    ConfigOptionMap options;
    Config(std::vector<int> fsaa = {2, 4}) { GLDisplayModeConfig::build(options, accepted, fsaa, "X11GLSupport"); }
    // at() throws for a missing name, where a map's own [] would insert an empty option and hide
    // the mistake.
    ConfigOption& operator[](const char* n) { return options.at(n); }
    void set(const char* n, const char* v) { GLDisplayModeConfig::set(options, accepted, n, v, "X11GLSupport"); }
};

// Joins the source and the description of the exception, so that one comparison checks both. An
// exception of an unrelated type is not caught here and fails the test.
template <typename F> String errorText(F f)
{
    try
    {
        f();
    }
    catch (const InvalidParametersException& e)
    {
        return e.getSource() + ": " + e.getDescription();
    }
    return "no exception";
}

}

TEST(DisplayModeConfig, ModesFilteredSortedAsTextAndDepthsOfTheChosenMode)
{
    Config c;
    // Nine modes go in and two are dropped. The repeated 1024 x 768 x 32 still counts twice in the
    // 7; the option lists below merge it.
    EXPECT_EQ(c.accepted.size(), 7u) << "320 x 240 and the 8-bit mode are not offered";
    // Text order, not numeric order: "1024" comes before "640" because '1' sorts below '6'. The
    // head of this list is also the initial choice.
    EXPECT_EQ(c["Video Mode"].possibleValues, (StringVector{"1024 x 768", "640 x 480", "800 x 600"}));
    EXPECT_EQ(c["Video Mode"].currentValue, "1024 x 768");
    EXPECT_EQ(c["Colour Depth"].possibleValues, (StringVector{"16", "32"}));
    EXPECT_EQ(c["Colour Depth"].currentValue, "32");
    // Both depths of 1024 x 768 contribute: 60 comes from the 32-bit mode and 75 from the 16-bit
    // one, although 32 is the chosen depth.
    EXPECT_EQ(c["Display Frequency"].possibleValues, (StringVector{"60", "75"}));
    EXPECT_EQ(c["Display Frequency"].currentValue, "60");
    EXPECT_EQ(c["FSAA"].possibleValues, (StringVector{"0", "2", "4"}));
    EXPECT_EQ(c["RTT Preferred Mode"].possibleValues, (StringVector{"FBO", "PBuffer", "Copy"}));
    EXPECT_EQ(c["Full Screen"].currentValue, "Yes");
    EXPECT_EQ(c["VSync Interval"].possibleValues, (StringVector{"1", "2", "3", "4"}));
    EXPECT_EQ(c["Debug Output"].possibleValues, (StringVector{"No", "Yes"}));
    EXPECT_EQ(c["Debug Output"].currentValue, "No");
    EXPECT_EQ(c.options.size(), 10u);

    // The lists keep what earlier modes offered.
    c.set("Video Mode", "640 x 480");
    // 640 x 480 itself offers 60 and 85; the 75 remains from 1024 x 768.
    EXPECT_EQ(c["Display Frequency"].possibleValues, (StringVector{"60", "75", "85"}));
    EXPECT_EQ(c["Colour Depth"].currentValue, "32");
}

TEST(DisplayModeConfig, FullScreenOffMakesFrequencyNotApplicable)
{
    Config c;
    c.set("Full Screen", "No");
    EXPECT_EQ(c["Display Frequency"].currentValue, "N/A");
    EXPECT_TRUE(c["Display Frequency"].immutable);
    // A mode change refreshes the frequency list, which must not put a number back while full
    // screen is off.
    c.set("Video Mode", "800 x 600");
    EXPECT_EQ(c["Display Frequency"].currentValue, "N/A") << "N/A survives a refresh";
    c.set("Full Screen", "Yes");
    EXPECT_FALSE(c["Display Frequency"].immutable);
    EXPECT_EQ(c["Display Frequency"].currentValue, "60");
}

TEST(DisplayModeConfig, FailureTexts)
{
    Config c;
    EXPECT_EQ(errorText([&] { c.set("Colour Deepth", "32"); }),
              "X11GLSupport::setConfigOption: Option named 'Colour Deepth' does not exist.");
    // The name is known, so set accepts the option; the missing "x" is noticed in the refresh that
    // follows, hence the other source name.
    EXPECT_EQ(errorText([&] { c.set("Video Mode", "1024 768"); }),
              "X11GLSupport::refreshConfig: Invalid Video Mode provided");

    const struct
    {
        const char* option;
        const char* text;
    } missing[] = {{"Full Screen", "Can't find full screen options!"},
                   {"Video Mode", "Can't find video mode options!"},
                   {"Colour Depth", "Can't find Colour Depth options!"},
                   {"VSync", "Can't find VSync options!"},
                   {"VSync Interval", "Can't find VSync Interval options!"},
                   {"FSAA", "Can't find FSAA options!"},
                   {"sRGB Gamma Conversion", "Can't find sRGB options!"}};
    for (const auto& m : missing)
    {
        // A new map for each row, so exactly one option is missing and the text cannot come from
        // an earlier gap.
        Config d;
        d.options.erase(m.option);
        EXPECT_EQ(errorText([&] { GLDisplayModeConfig::windowRequest(d.options, "X11GLSupport"); }),
                  String("X11GLSupport::createWindow: ") + m.text);
    }
    Config e;
    e.options.erase("Display Frequency");
    EXPECT_EQ(errorText([&] { GLDisplayModeConfig::refresh(e.options, e.accepted, "X11GLSupport"); }),
              "X11GLSupport::refreshConfig: Can't find mOptions!");
}

TEST(DisplayModeConfig, WindowParametersFromOptions)
{
    Config c;
    c.set("Full Screen", "No");
    // Not one of the offered 0, 2 and 4, yet set takes it. windowRequest splits it at the space
    // into the count 8 and the hint Quality.
    c.set("FSAA", "8 Quality");
    c.set("sRGB Gamma Conversion", "Yes");
    c.set("VSync", "Yes");
    GLDisplayModeConfig::WindowRequest r = GLDisplayModeConfig::windowRequest(c.options, "X11GLSupport");
    EXPECT_FALSE(r.fullScreen);
    EXPECT_EQ(r.width, 1024u);
    EXPECT_EQ(r.height, 768u);
    EXPECT_TRUE(r.vsync);
    EXPECT_EQ(r.params.at("FSAA"), "8");
    EXPECT_EQ(r.params.at("FSAAHint"), "Quality");
    EXPECT_EQ(r.params.at("gamma"), "true");
    EXPECT_EQ(r.params.at("vsync"), "true");
    EXPECT_EQ(r.params.at("displayFrequency"), "0") << "N/A reads as no frequency";
    EXPECT_EQ(r.params.at("colourDepth"), "32");

    c.set("FSAA", "4");
    r = GLDisplayModeConfig::windowRequest(c.options, "X11GLSupport");
    // The key stays present with an empty text; at() would throw if it were left out.
    EXPECT_EQ(r.params.at("FSAAHint"), "");
}

TEST(DisplayModeConfig, NoQualifyingModeLeavesEmptyLists)
{
    ConfigOptionMap options;
    DisplayModeList none = GLDisplayModeConfig::acceptModes({{320, 200, 8, 70}});
    GLDisplayModeConfig::build(options, none, {}, "X11GLSupport");
    EXPECT_TRUE(options.at("Video Mode").possibleValues.empty());
    EXPECT_TRUE(options.at("Colour Depth").possibleValues.empty());
    EXPECT_EQ(options.at("FSAA").possibleValues, StringVector{"0"});
    // The option exists but holds no readable size, so the text is the one for an invalid mode,
    // not the one for a missing option.
    EXPECT_EQ(errorText([&] { GLDisplayModeConfig::windowRequest(options, "X11GLSupport"); }),
              "X11GLSupport::createWindow: Invalid Video Mode provided");
}
