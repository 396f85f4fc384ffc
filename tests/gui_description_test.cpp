// Description files: the view tree a template builds, bounds on outside input, and the pixels
// of an offscreen render.
#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace VSTGUI;

// Cairo's text drawing keeps fontconfig's caches for the life of the process; the leak checker
// of the sanitizer build must not count them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Folder of example.uidesc and its images; each test's SetUp makes it the resource path, so
// relative names such as "knob.png" resolve inside it.
const std::string kDataDir = std::string(VLK_TEST_DATA_DIR) + "/gui";

// Answers every hook of the description and logs what it was asked.
struct TestController : IController {
    // Entries appear in call order, so a test can compare the whole sequence at once.
    std::vector<std::string> log;
    // Each view passed to verifyView, in the order the description hands them over; the example
    // test expects twelve with the root last.
    std::vector<CView*> verified;
    // Factory used by createView; while it stays null, every custom view request yields nullptr.
    CView* (*makeCustom)(const UIAttributes&) = nullptr;

    // Logged as "value <tag>"; the example test expects no such line, so building the tree changes
    // no control's value through this hook.
    void valueChanged(CControl* c) override { log.push_back("value " + std::to_string(c->getTag())); }
    CView* createView(const UIAttributes& a, const IUIDescription*) override
    {
        // The logged name is the view's custom-view-name attribute, which the example test expects
        // to read "Badge".
        log.push_back("custom " + *a.getAttributeValue("custom-view-name"));
        return makeCustom ? makeCustom(a) : nullptr;
    }
    CView* verifyView(CView* view, const UIAttributes&, const IUIDescription*) override
    {
        verified.push_back(view);
        return view;
    }
    IController* createSubController(UTF8StringPtr name, const IUIDescription*) override
    {
        log.push_back(std::string("sub ") + name);
        // A new sub-controller per call that forwards to this controller, which is why the pad
        // inside PadArea still reports this object as its listener.
        return new DelegationController(this);
    }
};

// Uses EXPECT rather than ASSERT, so a parse failure prints getLastError and the description is
// still returned for the test to use.
SharedPointer<UIDescription> parsed(const std::string& text)
{
    auto d = owned(new UIDescription(CResourceDescription("unused.uidesc")));
    EXPECT_TRUE(d->parseText(text.data(), text.size())) << d->getLastError();
    return d;
}

std::string wrap(const std::string& body)
{
    // Version "1" is the only one these tests parse successfully; the malformed cases show that
    // version "2" is refused.
    return "<vstgui-ui-description version=\"1\">" + body + "</vstgui-ui-description>";
}

class GuiDescription : public ::testing::Test {
protected:
    // Reset for every test because BitmapNamesStayInsideTheResources points the resource path at a
    // temporary folder for part of its run.
    void SetUp() override { setResourcePath(kDataDir); }
};

} // namespace

TEST_F(GuiDescription, ExampleBuildsTheDescribedTree)
{
    auto d = owned(new UIDescription(CResourceDescription("example.uidesc")));
    ASSERT_TRUE(d->parse()) << d->getLastError();
    CPoint size;
    // The template's size attribute, read back without building any view.
    ASSERT_TRUE(d->getViewAttributes("Editor")->getPointAttribute("size", size));
    EXPECT_EQ(size, CPoint(400, 240));

    TestController controller;
    // The controller receives every hook while the tree is built; owned takes the single
    // reference, so the tree is freed at the end of the test.
    auto root = owned(d->createView("Editor", &controller));
    auto* editor = dynamic_cast<CViewContainer*>(root.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getViewSize(), CRect(0, 0, 400, 240));
    // Direct children only; the views nested inside PadArea are counted by the verified list
    // further down.
    ASSERT_EQ(editor->getNbViews(), 9);

    auto* title = dynamic_cast<CTextLabel*>(editor->getView(0));
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->getText(), "Example Panel");
    EXPECT_EQ(title->getFont(), d->getFont("title"));
    EXPECT_TRUE(title->getStyle() & kNoFrame);

    auto* gain = dynamic_cast<CAnimKnob*>(editor->getView(1));
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->getTag(), 0);
    // A control gets the controller as its listener unless a sub-controller is attached above it.
    EXPECT_EQ(gain->getListener(), &controller);
    EXPECT_EQ(gain->getBackground(), d->getBitmap("knob"));
    ASSERT_NE(gain->getBackground(), nullptr);
    EXPECT_TRUE(gain->getBackground()->isLoaded());
    // The example sets the knob's frame count explicitly, unlike the tone knob below.
    EXPECT_EQ(gain->getNumSubPixmaps(), 31);
    EXPECT_EQ(gain->getDefaultValue(), 0.5f);
    auto* tone = dynamic_cast<CAnimKnob*>(editor->getView(2));
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->getNumSubPixmaps(), 31); // computed from the strip height

    auto* kick = dynamic_cast<CKickButton*>(editor->getView(3));
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->getTag(), 2);
    EXPECT_EQ(kick->getHeightOfOneImage(), 24);

    auto* slider = dynamic_cast<CSlider*>(editor->getView(4));
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->getStyle() & kVertical);
    EXPECT_EQ(slider->getHandle(), d->getBitmap("handle"));
    EXPECT_TRUE(slider->getDrawStyle() & CSlider::kDrawBack);

    auto* meter = dynamic_cast<CVuMeter*>(editor->getView(5));
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->getNbLed(), 10);
    EXPECT_EQ(meter->getOffBitmap(), d->getBitmap("led_off"));

    auto* padArea = dynamic_cast<CViewContainer*>(editor->getView(6));
    ASSERT_NE(padArea, nullptr);
    // A sub-controller is attached to the container that asked for one; its name, "PadArea",
    // appears in the log checked below.
    EXPECT_NE(padArea->getAttachedController(), nullptr);
    auto* pad = dynamic_cast<CXYPad*>(padArea->getView(0));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getTag(), 5);
    EXPECT_EQ(pad->getListener(), &controller); // the delegation passes the parent's listener
    EXPECT_EQ(pad->getRoundRectRadius(), 10);
    EXPECT_TRUE(pad->getStyle() & kRoundRectStyle);
    EXPECT_EQ(pad->getFontColor(), CColor(0xff, 0xcc, 0x00, 0xff));

    // Index 8 is the last of the nine children.
    auto* footer = dynamic_cast<CViewContainer*>(editor->getView(8));
    ASSERT_NE(footer, nullptr);
    // Origin (0, 200) and size 400 by 40 give the rect (0, 200, 400, 240), the bottom strip of the
    // 240-pixel editor.
    EXPECT_EQ(footer->getViewSize(), CRect(0, 200, 400, 240));
    EXPECT_EQ(footer->getBackgroundColor(), CColor(0x1a, 0x24, 0x30, 0xff));

    // The expected order puts the sub-controller request before the custom view.
    const std::vector<std::string> log = {"sub PadArea", "custom Badge"};
    EXPECT_EQ(controller.log, log);
    // verifyView sees every view, children before their container.
    ASSERT_EQ(controller.verified.size(), 12u);
    // Children are verified before their container, so the root is the final entry.
    EXPECT_EQ(controller.verified.back(), root.get());
    // Reverse lookups map a bitmap object and a tag number back to their names in the description.
    EXPECT_STREQ(d->lookupBitmapName(d->getBitmap("kick")), "kick");
    EXPECT_STREQ(d->lookupControlTagName(3), "Level");
}

TEST_F(GuiDescription, CustomViewsGetTheirClassAttributes)
{
    // Both views request the same custom view; the first refers to its bitmap and tag by
    // description names, the second gives a file name for the bitmap and no tag.
    auto d = parsed(wrap(
        "<bitmaps><bitmap name=\"kick\" path=\"kick.png\"/></bitmaps>"
        "<control-tags><control-tag name=\"Go\" tag=\"7\"/></control-tags>"
        "<template name=\"T\" size=\"100, 100\">"
        "<view class=\"CKickButton\" custom-view-name=\"MyKick\" origin=\"1, 2\" size=\"40, 24\""
        " control-tag=\"Go\" bitmap=\"kick\"/>"
        "<view class=\"CKickButton\" custom-view-name=\"MyKick\" origin=\"1, 2\" size=\"40, 24\""
        " bitmap=\"kick.png\"/>"
        "</template>"));
    TestController controller;
    // The factory returns a kick button with a 1-by-1 rect, no listener and tag -1; the assertions
    // below show the description then applies the view's own attributes over those.
    controller.makeCustom = [](const UIAttributes&) -> CView* {
        return new CKickButton(CRect(0, 0, 1, 1), nullptr, -1, nullptr);
    };
    auto root = owned(dynamic_cast<CViewContainer*>(d->createView("T", &controller)));
    ASSERT_TRUE(root);
    auto* first = dynamic_cast<CKickButton*>(root->getView(0));
    ASSERT_NE(first, nullptr);
    // "Go" resolves through control-tags to 7.
    EXPECT_EQ(first->getTag(), 7);
    EXPECT_EQ(first->getListener(), &controller);
    // Origin (1, 2) plus size (40, 24) gives right 41 and bottom 26.
    EXPECT_EQ(first->getViewSize(), CRect(1, 2, 41, 26));
    EXPECT_EQ(first->getBackground(), d->getBitmap("kick"));
    // A bitmap attribute is a bitmap name of the description; a file name is not one.
    auto* second = dynamic_cast<CKickButton*>(root->getView(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getBackground(), nullptr);
    // With no control-tag attribute, the factory's tag -1 is left in place.
    EXPECT_EQ(second->getTag(), -1);
}

TEST_F(GuiDescription, ColoursTagsAndFontsResolve)
{
    auto d = parsed(wrap("<colors><color name=\"c\" rgba=\"#10203040\"/></colors>"
                         "<control-tags><control-tag name=\"x\" tag=\"32773\"/></control-tags>"));
    // Start from white so a failed lookup can be seen to leave the colour untouched.
    CColor c = kWhiteCColor;
    EXPECT_TRUE(d->getColor("c", c));
    // The eight hex digits are read as red, green, blue and alpha.
    EXPECT_EQ(c, CColor(0x10, 0x20, 0x30, 0x40));
    // A literal "#rrggbb" is accepted in place of a name and gets full alpha.
    EXPECT_TRUE(d->getColor("#ff0080", c));
    EXPECT_EQ(c, CColor(0xff, 0x00, 0x80, 0xff));
    c = kWhiteCColor;
    EXPECT_FALSE(d->getColor("nope", c));
    // Five digits is neither a six- nor an eight-digit literal, so it is refused.
    EXPECT_FALSE(d->getColor("#12345", c));
    // Both failed lookups since the reset left the output unchanged.
    EXPECT_EQ(c, kWhiteCColor);
    EXPECT_EQ(d->getTagForName("x"), 32773);
    // An unknown tag name yields -1, not 0, so it cannot be confused with a real tag 0 such as the
    // gain knob's.
    EXPECT_EQ(d->getTagForName("y"), -1);
    // A name starting with "~ " selects a built-in font rather than one declared in the
    // description.
    EXPECT_EQ(d->getFont("~ NormalFont"), kNormalFont);
    EXPECT_EQ(d->getFont("missing"), nullptr);
}

TEST_F(GuiDescription, MalformedDescriptionsFailClearly)
{
    // Seventy nested view elements, meant to exceed the parser's nesting limit.
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "<view>";
    for (int i = 0; i < 70; ++i)
        deep += "</view>";
    std::string many;
    // 20001 empty elements, meant to exceed the cap on the number of elements.
    for (int i = 0; i < 20001; ++i)
        many += "<x/>";
    // Each case pairs a label, printed with any failure, with text that parseText must refuse; the
    // doctype case has a valid root but declares nested entities, and the huge tag does not fit a
    // 32-bit integer.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not xml", "this is not a description"},
        {"unclosed", "<vstgui-ui-description version=\"1\"><template name=\"a\">"},
        {"wrong root", "<ui version=\"1\"/>"},
        {"version", "<vstgui-ui-description version=\"2\"/>"},
        {"doctype", "<!DOCTYPE x [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                    "<vstgui-ui-description version=\"1\"/>"},
        {"too deep", wrap("<template name=\"t\">" + deep + "</template>")},
        {"too many elements", wrap(many)},
        {"bitmap without path", wrap("<bitmaps><bitmap name=\"a\"/></bitmaps>")},
        {"bad colour", wrap("<colors><color name=\"a\" rgba=\"red\"/></colors>")},
        {"bad tag", wrap("<control-tags><control-tag name=\"a\" tag=\"1x\"/></control-tags>")},
        {"huge tag", wrap("<control-tags><control-tag name=\"a\" tag=\"99999999999\"/></control-tags>")},
        {"nameless template", wrap("<template size=\"1, 1\"/>")},
        {"long attribute", wrap("<template name=\"" + std::string(5000, 'a') + "\"/>")},
    };
    for (const auto& c : cases) {
        // A new description for each case, so one case's error text cannot carry over into the
        // next.
        auto d = owned(new UIDescription(CResourceDescription("x.uidesc")));
        EXPECT_FALSE(d->parseText(c.second.data(), c.second.size())) << c.first;
        EXPECT_FALSE(d->getLastError().empty()) << c.first;
        // No template "t" may be usable after a failed parse, with or without a controller.
        EXPECT_EQ(d->createView("t", nullptr), nullptr) << c.first;
    }
}

TEST_F(GuiDescription, RefusesTemplatesThatIncludeThemselvesOrNestTooDeep)
{
    // Forty nested containers in one template, which createView is expected to reject as too deep.
    std::string deep = "<template name=\"deep\" size=\"10, 10\">";
    for (int i = 0; i < 40; ++i)
        deep += "<view class=\"CViewContainer\">";
    for (int i = 0; i < 40; ++i)
        deep += "</view>";
    deep += "</template>";
    // "self" includes itself directly, "a" and "b" include each other, and "ok" includes "leaf"
    // once, which is allowed.
    auto d = parsed(wrap("<template name=\"self\"><view template=\"self\"/></template>"
                         "<template name=\"a\"><view template=\"b\"/></template>"
                         "<template name=\"b\"><view template=\"a\"/></template>"
                         "<template name=\"ok\"><view template=\"leaf\" origin=\"5, 6\"/></template>"
                         "<template name=\"leaf\" size=\"10, 10\"/>" + deep));
    for (const char* name : {"self", "a"}) {
        auto root = owned(dynamic_cast<CViewContainer*>(d->createView(name, nullptr)));
        ASSERT_TRUE(root) << name;
        // The refused inclusion builds nothing: "self" stays empty, "a" holds only "b".
        auto* inner = std::string(name) == "a" ? dynamic_cast<CViewContainer*>(root->getView(0))
                                               : root.get();
        // For "a", inner is the container built from "b", where the cycle back to "a" is caught.
        ASSERT_NE(inner, nullptr) << name;
        EXPECT_EQ(inner->getNbViews(), 0) << name;
        // The reason stays in getLastError after createView returns the partial tree.
        EXPECT_NE(d->getLastError().find("includes itself"), std::string::npos) << name;
    }
    auto ok = owned(dynamic_cast<CViewContainer*>(d->createView("ok", nullptr)));
    ASSERT_TRUE(ok && ok->getNbViews() == 1);
    // The include's origin (5, 6) plus leaf's size (10, 10) gives (5, 6, 15, 16).
    EXPECT_EQ(ok->getView(0)->getViewSize(), CRect(5, 6, 15, 16));
    // Kept only so it is freed; the test checks the error, not the shape of what came back.
    auto deepRoot = owned(d->createView("deep", nullptr));
    EXPECT_NE(d->getLastError().find("too deep"), std::string::npos);
    // An unknown template name yields no view.
    EXPECT_EQ(d->createView("unknown", nullptr), nullptr);
}

// Templates that include the next one several times multiply: ten levels of four would build
// about a million views. The whole template is refused, quickly; a small fan-out still builds.
TEST_F(GuiDescription, RefusesTemplatesThatMultiplyBeyondTheViewLimit)
{
    // Builds templates t0 to t(levels-1), each holding width includes of the next, plus an empty
    // 1-by-1 bottom template, so t0 expands to width to the power of levels leaf copies.
    auto fanOut = [](int levels, int width) {
        std::string body;
        for (int i = 0; i < levels; ++i) {
            body += "<template name=\"t" + std::to_string(i) + "\" size=\"10, 10\">";
            for (int k = 0; k < width; ++k)
                body += "<view template=\"t" + std::to_string(i + 1) + "\"/>";
            body += "</template>";
        }
        return wrap(body + "<template name=\"t" + std::to_string(levels) + "\" size=\"1, 1\"/>");
    };
    auto huge = parsed(fanOut(10, 4));
    // Four to the tenth power is 1,048,576 leaves, so the build must be refused outright and
    // return null.
    EXPECT_EQ(huge->createView("t0", nullptr), nullptr);
    EXPECT_NE(huge->getLastError().find("limit of views"), std::string::npos);
    // The limit is counted per template built, so a smaller one still builds afterwards.
    auto inner = owned(dynamic_cast<CViewContainer*>(huge->createView("t8", nullptr)));
    ASSERT_TRUE(inner);
    // t8 holds four includes of t9, each holding four of t10: 4 + 16 views, well under the limit.
    EXPECT_EQ(inner->getNbViews(), 4);

    // Two to the fifth power gives 32 leaf containers.
    auto small = parsed(fanOut(5, 2));
    auto root = owned(dynamic_cast<CViewContainer*>(small->createView("t0", nullptr)));
    ASSERT_TRUE(root);
    int leaves = 0;
    // Depth-first walk with an explicit stack; a container without children is a leaf, one built
    // from the empty bottom template.
    std::vector<CViewContainer*> open{root.get()};
    while (!open.empty()) {
        CViewContainer* c = open.back();
        open.pop_back();
        if (c->getNbViews() == 0)
            ++leaves;
        for (int32_t i = 0; i < c->getNbViews(); ++i)
            if (auto* child = dynamic_cast<CViewContainer*>(c->getView(i)))
                open.push_back(child);
    }
    EXPECT_EQ(leaves, 32);
}

TEST_F(GuiDescription, ClampsSizesAndCoordinates)
{
    auto d = parsed(wrap("<template name=\"t\" origin=\"-1e9, 5\" size=\"1e12, -20\"/>"));
    auto root = owned(d->createView("t", nullptr));
    ASSERT_TRUE(root);
    // The expected rect puts the left edge at -16384 and the right edge at 0, and the negative
    // height collapses to zero, so top and bottom are both 5.
    EXPECT_EQ(root->getViewSize(), CRect(-16384, 5, 0, 5));
}

TEST_F(GuiDescription, BitmapNamesStayInsideTheResources)
{
    // A plain name inside the resource folder resolves.
    EXPECT_FALSE(resolveResourcePath("knob.png").empty());
    // Parent references, absolute paths, backslashes, the empty name and a missing file all give
    // an empty path.
    for (const char* bad : {"../gui/knob.png", "/etc/passwd", "a/../../x.png", "..", "a\\b.png",
                            "", "missing.png"})
        EXPECT_TRUE(resolveResourcePath(bad).empty()) << bad;

    // mkdtemp replaces the X's in place with a unique suffix.
    char dir[] = "/tmp/vlk_gui_resXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/outside.png";
    // A link inside the resource folder whose target lies in another folder; the name itself is
    // plain, so only the target can cause the refusal.
    ASSERT_EQ(symlink((kDataDir + "/knob.png").c_str(), link.c_str()), 0);
    setResourcePath(dir);
    EXPECT_TRUE(resolveResourcePath("outside.png").empty());
    auto escaped = owned(new CBitmap(CResourceDescription("outside.png")));
    // Loading a CBitmap by that name also leaves it unloaded.
    EXPECT_FALSE(escaped->isLoaded());
    unlink(link.c_str());
    rmdir(dir);
    // Restore the shared data folder before the parse below, which needs it.
    setResourcePath(kDataDir);

    // One path leaving the folder, one missing file, and one existing file that is not an image.
    auto d = parsed(wrap("<bitmaps><bitmap name=\"evil\" path=\"../../etc/passwd\"/>"
                         "<bitmap name=\"gone\" path=\"nothere.png\"/>"
                         "<bitmap name=\"text\" path=\"example.uidesc\"/></bitmaps>"));
    for (const char* name : {"evil", "gone", "text"}) {
        CBitmap* b = d->getBitmap(name);
        // Each name still gives a bitmap object, only an unloaded one.
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->isLoaded()) << name;
        EXPECT_EQ(b->getWidth(), 0) << name;
        // A new 10-by-10 context per name, so the alpha check sees only this bitmap's drawing.
        CCairoDrawContext ctx(10, 10);
        b->draw(&ctx, CRect(0, 0, 10, 10)); // draws nothing, and does not crash
        EXPECT_EQ(ctx.getPixel(5, 5).alpha, 0) << name;
    }
}

TEST_F(GuiDescription, RefusesAnOversizedFile)
{
    char dir[] = "/tmp/vlk_gui_bigXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/big.uidesc";
    {
        std::ofstream f(path);
        f << "<vstgui-ui-description version=\"1\">";
        // kMaxFileSize spaces plus the two tags make the file larger than the limit by the length
        // of the tags.
        f << std::string(UIDescription::kMaxFileSize, ' ');
        f << "</vstgui-ui-description>";
    }
    setResourcePath(dir);
    auto d = owned(new UIDescription(CResourceDescription("big.uidesc")));
    EXPECT_FALSE(d->parse());
    EXPECT_NE(d->getLastError().find("limit"), std::string::npos);
    // A file that does not exist fails too.
    auto missing = owned(new UIDescription(CResourceDescription("none.uidesc")));
    EXPECT_FALSE(missing->parse());
    unlink(path.c_str());
    rmdir(dir);
}

TEST_F(GuiDescription, OffscreenRenderShowsTheLayout)
{
    auto d = owned(new UIDescription(CResourceDescription("example.uidesc")));
    ASSERT_TRUE(d->parse());
    auto frame = owned(new CFrame(CRect(0, 0, 400, 240), nullptr));
    // A raw pointer: addView hands the root to the frame, which holds it from then on.
    CView* root = d->createView("Editor", nullptr);
    ASSERT_NE(root, nullptr);
    frame->addView(root);
    auto* editor = dynamic_cast<CViewContainer*>(root);
    // Child 4 is the slider; value 1 moves its handle to the top.
    dynamic_cast<CControl*>(editor->getView(4))->setValue(1.f); // slider handle to the top
    auto* pad = dynamic_cast<CXYPad*>(dynamic_cast<CViewContainer*>(editor->getView(6))->getView(0));
    // Both axes at 1 put the puck in the pad's far corner.
    pad->setValue(CXYPad::calculateValue(1.f, 1.f));

    CCairoDrawContext ctx(400, 240);
    frame->drawFrame(&ctx);
    // Allows up to 2 of difference per colour channel for anti-aliasing and rounding, but requires
    // alpha to match exactly.
    auto near = [](CColor a, CColor b) {
        return std::abs(a.red - b.red) < 3 && std::abs(a.green - b.green) < 3 &&
               std::abs(a.blue - b.blue) < 3 && a.alpha == b.alpha;
    };
    EXPECT_TRUE(near(ctx.getPixel(5, 150), CColor(0x2a, 0x3a, 0x4a))) ; // panel
    EXPECT_TRUE(near(ctx.getPixel(5, 230), CColor(0x1a, 0x24, 0x30))); // footer
    EXPECT_TRUE(near(ctx.getPixel(190, 70), CColor(60, 60, 60)));      // kick button, released
    EXPECT_TRUE(near(ctx.getPixel(250, 45), CColor(240, 240, 240)));   // slider handle at the top
    EXPECT_TRUE(near(ctx.getPixel(250, 140), CColor(0x10, 0x14, 0x18))); // slider back
    EXPECT_TRUE(near(ctx.getPixel(286, 130), CColor(40, 220, 60)));    // lit LEDs at the bottom
    EXPECT_TRUE(near(ctx.getPixel(50, 70), CColor(70, 70, 80)));       // knob body
    // The point is (380, 110), the pad's inner bottom-right corner, matching the inner top-left
    // (320, 50) used by the editor glue pad test; the puck sits there at (1, 1).
    EXPECT_TRUE(near(ctx.getPixel(310 + 5 + 70 - 5, 40 + 5 + 70 - 5), CColor(0xff, 0xcc, 0x00))); // puck

    // Written to the build folder so the render can be inspected after the run.
    const std::string png = std::string(VLK_BINARY_DIR) + "/gui_example_render.png";
    EXPECT_TRUE(renderFrameToPNG(frame, png.c_str()));
    std::FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {0};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    // A PNG file starts with byte 0x89 followed by "PNG", so its second byte is 'P'.
    EXPECT_EQ(sig[1], 'P');
}

TEST(GuiDraw, CairoPrimitivesHitTheirPixels)
{
    CCairoDrawContext ctx(50, 50);
    ctx.clear(kBlackCColor);
    ctx.setFillColor(kRedCColor);
    ctx.drawRect(CRect(10, 10, 20, 20), kDrawFilled);
    // The filled rect (10, 10, 20, 20) covers pixels 10 to 19 on each axis; pixel 20 lies outside.
    EXPECT_EQ(ctx.getPixel(10, 10), kRedCColor);
    EXPECT_EQ(ctx.getPixel(19, 19), kRedCColor);
    EXPECT_EQ(ctx.getPixel(20, 20), kBlackCColor);
    // Translation and clipping.
    ctx.pushTranslation(CPoint(30, 30));
    ctx.setClipRect(CRect(0, 0, 5, 5));
    ctx.setFillColor(kGreenCColor);
    ctx.drawRect(CRect(0, 0, 20, 20), kDrawFilled);
    ctx.popTranslation();
    // (32, 32) lies inside the clipped square and (36, 36) outside it, although the drawn rect
    // reached 50.
    EXPECT_EQ(ctx.getPixel(32, 32), kGreenCColor);
    EXPECT_EQ(ctx.getPixel(36, 36), kBlackCColor);
    // Clear the clip so it does not limit the line below.
    ctx.resetClipRect();
    // A 1-pixel stroked line covers exactly its row.
    ctx.setFrameColor(kBlueCColor);
    ctx.drawLine(CPoint(0, 45), CPoint(50, 45));
    EXPECT_EQ(ctx.getPixel(25, 45), kBlueCColor);
    EXPECT_EQ(ctx.getPixel(25, 44), kBlackCColor);
    // A bitmap drawn with an offset shows the part that starts there.
    setResourcePath(kDataDir);
    auto kick = owned(new CBitmap(CResourceDescription("kick.png")));
    ASSERT_TRUE(kick->isLoaded());
    CCairoDrawContext b(40, 24);
    // Offset (0, 24) selects the part of the image starting 24 pixels down, so the kick strip's
    // second 24-pixel frame fills the 40-by-24 context.
    kick->draw(&b, CRect(0, 0, 40, 24), CPoint(0, 24));
    EXPECT_EQ(b.getPixel(20, 12), CColor(220, 60, 40));
    // Drawing the first frame at alpha 0 must leave the second frame's colour in place.
    kick->draw(&b, CRect(0, 0, 40, 24), CPoint(0, 0), 0.f);
    EXPECT_EQ(b.getPixel(20, 12), CColor(220, 60, 40)); // alpha 0 draws nothing
}
