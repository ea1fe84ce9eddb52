// Where the controls stand: the sizable window after Relayout at its smallest
// and its opening size, and the fixed window with its measured widths.

#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/app_fixture.hpp"
#include "ui/layout.hpp"

namespace vantrel {
namespace {

using testing::App;

enum Field { X, Y, W, H };

int Get(const Rect& r, Field f) { return f == X ? r.x : f == Y ? r.y : f == W ? r.w : r.h; }

struct Figure {
  int gadget;
  Field field;
  int at810x645;
  int at972x700;
};

// The figures that do not depend on the font.
const Figure kFigures[] = {
    {0, W, 800, 962}, {4, W, 800, 962}, {8, W, 800, 962}, {16, W, 800, 962}, {24, W, 800, 962},
    {0, Y, 0, 0},     {0, H, 41, 44},   {4, Y, 41, 44},   {4, H, 102, 110}, {8, Y, 143, 154},
    {8, H, 403, 438}, {16, Y, 546, 592}, {16, H, 45, 49}, {24, Y, 591, 641}, {24, H, 45, 49},
    {5, Y, 56, 63},   {6, Y, 97, 104},  {7, Y, 57, 64},   {7, W, 677, 839}, {3, X, 647, 809},
    {2, W, 525, 687}, {9, Y, 156, 184}, {9, W, 790, 952}, {23, Y, 562, 610}, {23, W, 790, 952},
    {25, Y, 604, 656}, {26, Y, 604, 656}, {27, Y, 604, 656}, {25, X, 10, 10}, {26, X, 275, 330},
    {27, X, 540, 650}, {25, W, 259, 311}, {26, W, 259, 311}, {27, W, 259, 311},
    // The Options page.
    {12, X, 65, 78},  {13, X, 65, 78},  {14, X, 65, 78},  {17, X, 65, 78},  {28, X, 65, 78},
    {128, X, 65, 78}, {118, X, 105, 118}, {18, X, 105, 118}, {29, X, 210, 223}, {129, X, 210, 223},
    {30, X, 446, 535}, {31, X, 446, 535}, {35, X, 446, 535}, {36, X, 541, 630}, {10, W, 778, 940},
    {11, W, 745, 907}, {15, W, 745, 907},
    // The Results page.
    {19, W, 778, 940}, {20, X, 2, 2},   {32, X, 160, 193}, {21, X, 318, 384}, {33, X, 476, 575},
    {22, X, 634, 766}, {20, W, 148, 179}, {32, W, 148, 179}, {21, W, 148, 179}, {33, W, 148, 179},
    {22, W, 148, 179},
    // What Relayout leaves alone: the panel's and the list's heights.
    {9, H, 383, 383}, {19, H, 320, 320},
};

TEST(Relayout, PlacesTheControlsAtTheSmallestAndTheOpeningSize) {
  App app(SearchFlavour::Windows);
  ASSERT_TRUE(app.started);
  EXPECT_EQ(app.host.client.width, 972);
  EXPECT_EQ(app.host.client.height, 700);
  EXPECT_TRUE(app.host.sizable);
  EXPECT_EQ(app.host.minClient.width, 810);
  EXPECT_EQ(app.host.minClient.height, 645);
  EXPECT_EQ(app.host.maxClient.width, 1920);
  // The opening size first (start-up's own Relayout), then the smallest, then back.
  for (Extent size : {Extent{972, 700}, Extent{810, 645}, Extent{972, 700}}) {
    SCOPED_TRACE(size.width);
    app.host.client = size;
    app.program->OnSizeEvent();
    app.host.PumpPending();
    for (const Figure& f : kFigures) {
      int expected = size.width == 810 ? f.at810x645 : f.at972x700;
      EXPECT_EQ(Get(app.host.PlaceOf(f.gadget), f.field), expected) << "control " << f.gadget << " field " << f.field;
    }
  }
}

// The same figures on monitors of 144 and 192 DPI: every written length
// scaled by DPI / 96 to the nearest pixel (a half to the even one), the
// shares of the client area as they are, at the smallest and the opening
// size scaled alike (810 x 645 is 1215 x 968 and 1620 x 1290; 972 x 700 is
// 1458 x 1050 and 1944 x 1400).
struct ScaledFigure {
  int gadget;
  Field field;
  int smallest144;
  int opening144;
  int smallest192;
  int opening192;
};

const ScaledFigure kScaledFigures[] = {
    {GadgetDirectoryFrame, Y, 0, 0, 0, 0},
    {GadgetDirectoryFrame, W, 1200, 1443, 1600, 1924},
    {GadgetDirectoryFrame, H, 61, 66, 81, 88},
    {GadgetSearchListFrame, Y, 61, 66, 81, 88},
    {GadgetSearchListFrame, W, 1200, 1443, 1600, 1924},
    {GadgetSearchListFrame, H, 152, 165, 202, 220},
    {GadgetPanelFrame, Y, 213, 231, 283, 308},
    {GadgetPanelFrame, W, 1200, 1443, 1600, 1924},
    {GadgetPanelFrame, H, 605, 656, 806, 875},
    {GadgetProgressFrame, Y, 818, 887, 1089, 1183},
    {GadgetProgressFrame, W, 1200, 1443, 1600, 1924},
    {GadgetProgressFrame, H, 68, 74, 90, 98},
    {GadgetSearchControlFrame, Y, 886, 961, 1179, 1281},
    {GadgetSearchControlFrame, W, 1200, 1443, 1600, 1924},
    {GadgetSearchControlFrame, H, 68, 74, 90, 98},
    {GadgetDirectoryInput, W, 787, 1030, 1050, 1374},
    {GadgetBrowse, X, 971, 1214, 1294, 1618},
    {GadgetAdd, Y, 83, 94, 110, 126},
    {GadgetRemove, Y, 145, 156, 192, 208},
    {GadgetSearchList, Y, 85, 96, 112, 128},
    {GadgetSearchList, W, 1015, 1258, 1354, 1678},
    {GadgetPanel, Y, 232, 275, 308, 368},
    {GadgetPanel, W, 1185, 1428, 1580, 1904},
    {GadgetPanel, H, 574, 574, 766, 766},
    {GadgetProgress, Y, 841, 913, 1120, 1218},
    {GadgetProgress, W, 1185, 1428, 1580, 1904},
    {GadgetStart, X, 15, 15, 20, 20},
    {GadgetStart, Y, 905, 983, 1204, 1310},
    {GadgetStart, W, 389, 467, 518, 622},
    {GadgetPause, X, 413, 496, 551, 661},
    {GadgetPause, Y, 905, 983, 1204, 1310},
    {GadgetPause, W, 389, 467, 518, 622},
    {GadgetStop, X, 811, 977, 1082, 1302},
    {GadgetStop, Y, 905, 983, 1204, 1310},
    {GadgetStop, W, 389, 467, 518, 622},
    {GadgetOptionsFrame, W, 1167, 1410, 1556, 1880},
    {GadgetSearchOptionsFrame, W, 1117, 1360, 1490, 1814},
    {GadgetOtherOptionsFrame, W, 1117, 1360, 1490, 1814},
    {GadgetHidden, X, 97, 117, 130, 156},
    {GadgetSystem, X, 97, 117, 130, 156},
    {GadgetSubdirs, X, 97, 117, 130, 156},
    {GadgetSizeLimit, X, 97, 117, 130, 156},
    {GadgetMaxLabel, X, 97, 117, 130, 156},
    {GadgetMinLabel, X, 97, 117, 130, 156},
    {GadgetMaxSize, X, 157, 177, 210, 236},
    {GadgetMinSize, X, 157, 177, 210, 236},
    {GadgetMinUnitLabel, X, 315, 335, 420, 446},
    {GadgetMaxUnitLabel, X, 315, 335, 420, 446},
    {GadgetAlwaysOnTop, X, 668, 802, 891, 1069},
    {GadgetHighPriority, X, 668, 802, 891, 1069},
    {GadgetFileTypes, X, 668, 802, 891, 1069},
    {GadgetFileTypesInput, X, 810, 944, 1081, 1259},
    {GadgetResults, W, 1167, 1410, 1556, 1880},
    {GadgetResults, H, 480, 480, 640, 640},
    {GadgetSelectAll, X, 3, 3, 4, 4},
    {GadgetSelectAll, W, 222, 268, 296, 357},
    {GadgetSelectAllButOne, X, 241, 290, 321, 386},
    {GadgetSelectAllButOne, W, 222, 268, 296, 357},
    {GadgetReverseSelection, X, 479, 577, 638, 768},
    {GadgetReverseSelection, W, 222, 268, 296, 357},
    {GadgetClearList, X, 717, 864, 955, 1150},
    {GadgetClearList, W, 222, 268, 296, 357},
    {GadgetDeleteSelected, X, 955, 1151, 1272, 1532},
    {GadgetDeleteSelected, W, 222, 268, 296, 357},
};

// The program on a recording window that reports dpi and measures texts as a
// font made for it would (7 pixels a character at 96 DPI, 13 high).
struct ScaledApp {
  explicit ScaledApp(int dpi, SearchFlavour flavour = SearchFlavour::Windows) {
    host.dpi = dpi;
    host.screen = {3840, 2160};
    host.languageName = TextFromAscii("English");
    host.measure = [dpi](const Text& t) {
      return t.empty() ? Extent{0, 0} : Extent{7 * static_cast<int>(t.size()) * dpi / 96, 13 * dpi / 96};
    };
    program = std::make_unique<Program>(host, flavour);
    started = program->StartUp();
    host.PumpPending();
  }
  void ResizeTo(Extent size) {
    host.client = size;
    program->OnSizeEvent();
    host.PumpPending();
  }
  testing::RecordingHost host;
  std::unique_ptr<Program> program;
  bool started = false;
};

TEST(Relayout, ScalesEveryWrittenLengthToTheMonitorsDpi) {
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    ScaledApp app(dpi);
    ASSERT_TRUE(app.started);
    const Extent opening = dpi == 144 ? Extent{1458, 1050} : Extent{1944, 1400};
    const Extent smallest = dpi == 144 ? Extent{1215, 968} : Extent{1620, 1290};
    EXPECT_EQ(app.host.client.width, opening.width);
    EXPECT_EQ(app.host.client.height, opening.height);
    EXPECT_EQ(app.host.minClient.width, smallest.width);
    EXPECT_EQ(app.host.minClient.height, smallest.height);
    for (Extent size : {opening, smallest, opening}) {
      SCOPED_TRACE(size.width);
      app.ResizeTo(size);
      const bool small = size.width == smallest.width;
      for (const ScaledFigure& f : kScaledFigures) {
        const int expected = dpi == 144 ? (small ? f.smallest144 : f.opening144) : (small ? f.smallest192 : f.opening192);
        EXPECT_EQ(Get(app.host.PlaceOf(f.gadget), f.field), expected) << "control " << f.gadget << " field " << f.field;
      }
    }
    // The measured texts are taken as they are; the lengths written around
    // them are scaled: "Method" is 6 characters, the box's room 20 and the
    // gap after the label 10 at 96 DPI.
    const int text = 7 * 6 * dpi / 96;
    const Rect label = app.host.PlaceOf(GadgetMethodLabel);
    EXPECT_EQ(label.w, text + 20 * dpi / 96);
    EXPECT_EQ(label.h, 13 * dpi / 96 + 2 * dpi / 96);
    EXPECT_EQ(app.host.PlaceOf(GadgetMd5).x, label.x + label.w + 10 * dpi / 96);
    EXPECT_EQ(app.host.PlaceOf(GadgetSha1).x, app.host.PlaceOf(GadgetMd5).x + 60 * dpi / 96);
    // The columns are as wide as written, scaled.
    const auto& columns = app.host.At(GadgetResults).columns;
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[0].second, 60 * dpi / 96);
    EXPECT_EQ(columns[1].second, 420 * dpi / 96);
  }
}

TEST(Relayout, ScaledLengthsRoundToTheNearestPixelAndAHalfToTheEvenOne) {
  const struct {
    int length;
    int dpi;
    int scaled;
  } cases[] = {
      {645, 96, 645},  {645, 144, 968}, {13, 144, 20},  {15, 144, 22}, {1, 144, 2},   {3, 144, 4},
      {383, 144, 574}, {10, 120, 12},   {30, 120, 38},  {7, 168, 12},  {810, 192, 1620}, {0, 144, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Scaled(c.length, c.dpi), c.scaled) << c.length << " at " << c.dpi;
  // From one monitor to another: a column of 179 pixels at 144 DPI is 119.33 at 96.
  EXPECT_EQ(Rescaled(179, 144, 96), 119);
  EXPECT_EQ(Rescaled(179, 96, 144), 268);  // 268.5 to the even 268
  EXPECT_EQ(Rescaled(-3, 96, 144), -4);    // -4.5 to the even -4
}

TEST(Relayout, ADpiChangePlacesEveryControlAsAWindowOpenedAtTheNewDpiWouldHaveIt) {
  // A window opened on a 96 DPI monitor, a column widened by the user, then
  // moved onto one of 192 DPI: it ends where one opened there stands, its
  // size limits with it, and the widened column keeps its share.
  testing::RecordingHost moved;
  moved.screen = {3840, 2160};
  moved.languageName = TextFromAscii("English");
  Program program(moved, SearchFlavour::Windows);
  ASSERT_TRUE(program.StartUp());
  moved.PumpPending();
  moved.SetColumnWidth(GadgetResults, 1, 500);
  const int from = 96;
  const int to = 192;
  moved.dpi = to;
  moved.measure = [to](const Text& t) {
    return t.empty() ? Extent{0, 0} : Extent{7 * static_cast<int>(t.size()) * to / 96, 13 * to / 96};
  };
  program.OnDpiChange();
  moved.client = {1944, 1400};  // the size Windows suggests, and the window takes
  program.OnSizeEvent();
  moved.PumpPending();

  ScaledApp opened(to);
  opened.ResizeTo({1944, 1400});
  for (const auto& [gadget, control] : opened.host.controls)
    EXPECT_EQ(moved.PlaceOf(gadget), control.place) << "control " << gadget;
  EXPECT_EQ(moved.minClient.width, 1620);
  EXPECT_EQ(moved.minClient.height, 1290);
  const auto& columns = moved.At(GadgetResults).columns;
  EXPECT_EQ(columns[1].second, 500 * to / from);
  EXPECT_EQ(columns[0].second, 60 * to / from);
}

TEST(Relayout, AMoveToADenserMonitorLeavesTheWindowRoomForItsSmallestSize) {
  // A laptop's 1920 x 1080 screen at 100 % is the primary monitor; the window
  // moves onto a 4K monitor at 200 %. Its smallest size doubles there, to
  // 1620 x 1290; the largest it may take must not stay the primary screen's
  // 1920 x 1080 pixels, below the smallest (and half the monitor it is on).
  testing::RecordingHost moved;
  moved.screen = {1920, 1080};
  moved.languageName = TextFromAscii("English");
  Program program(moved, SearchFlavour::Windows);
  ASSERT_TRUE(program.StartUp());
  moved.PumpPending();
  EXPECT_GE(moved.maxClient.height, moved.minClient.height);
  moved.dpi = 192;
  program.OnDpiChange();
  moved.client = {1944, 1400};
  program.OnSizeEvent();
  moved.PumpPending();
  EXPECT_EQ(moved.minClient.height, 1290);
  EXPECT_GE(moved.maxClient.width, moved.minClient.width);
  EXPECT_GE(moved.maxClient.height, moved.minClient.height);
}

TEST(Relayout, PutsTheMethodBoxesMd5Sha1Crc32AfterTheMeasuredLabel) {
  App app(SearchFlavour::Windows);
  // "Method" is 6 characters: 42 pixels by the recorder's rule, 62 with the box.
  const Rect label = app.host.PlaceOf(GadgetMethodLabel);
  EXPECT_EQ(label.x, 535 + 15);
  EXPECT_EQ(label.w, 62);
  EXPECT_EQ(app.host.PlaceOf(GadgetMd5).x, label.x + 62 + 10);
  EXPECT_EQ(app.host.PlaceOf(GadgetSha1).x, label.x + 62 + 10 + 60);
  EXPECT_EQ(app.host.PlaceOf(GadgetCrc32).x, label.x + 62 + 10 + 120);
  EXPECT_EQ(app.host.PlaceOf(GadgetMd5).h, 13 + 2);
}

TEST(Relayout, ABurstOfSizeEventsRelaysOnceWithTheLastSize) {
  App app(SearchFlavour::Windows);
  for (Extent size : {Extent{900, 680}, Extent{1000, 700}, Extent{810, 645}}) {
    app.host.client = size;
    app.program->OnSizeEvent();
  }
  EXPECT_EQ(app.host.Queued(), 1u);
  app.host.PumpPending();
  EXPECT_EQ(app.host.PlaceOf(GadgetStop).x, 540);
  // A later event lays out again.
  app.host.client = {972, 700};
  app.program->OnSizeEvent();
  app.host.PumpPending();
  EXPECT_EQ(app.host.PlaceOf(GadgetStop).x, 650);
}

TEST(MacLayout, PlacesTheFixedWindowsControlsFromTheWindowSizeAndMeasuredTexts) {
  App app(SearchFlavour::Mac);
  ASSERT_TRUE(app.started);
  EXPECT_FALSE(app.host.sizable);
  EXPECT_TRUE(app.host.activated);
  EXPECT_EQ(app.host.client.width, 800);
  EXPECT_EQ(app.host.client.height, 600);
  const struct {
    int gadget;
    Rect place;
  } fixed[] = {
      {GadgetBrowse, {650, 13, 120, 20}},     {GadgetSearchList, {125, 55, 655, 76}},
      {GadgetPanel, {10, 153, 780, 383}},     {GadgetProgress, {10, 540, 780, 20}},
      {GadgetStart, {10, 565, 255, 25}},      {GadgetMacPause, {272, 565, 255, 25}},
      {GadgetStop, {535, 565, 255, 25}},      {GadgetSelectAll, {7, 317, 145, 22}},
      {GadgetSelectAllButOne, {161, 317, 145, 22}}, {GadgetReverseSelection, {315, 317, 145, 22}},
      {GadgetClearList, {469, 317, 145, 22}}, {GadgetDeleteSelected, {621, 317, 145, 22}},
      {GadgetDirectoryInput, {120, 13, 520, 20}}, {GadgetResults, {3, 5, 770, 310}},
  };
  for (const auto& f : fixed) EXPECT_EQ(app.host.PlaceOf(f.gadget), f.place) << f.gadget;
  // Measured: 7 pixels a character, plus 10, plus the box's 20.
  auto boxWidth = [](int chars) { return 7 * chars + 10 + 20; };
  EXPECT_EQ(app.host.PlaceOf(GadgetMethodLabel).w, boxWidth(6));
  const int md5X = 465 + boxWidth(6) + 10;
  EXPECT_EQ(app.host.PlaceOf(GadgetMd5), (Rect{md5X, 115, boxWidth(3), 22}));
  const int crcX = md5X + boxWidth(3) + 10;
  EXPECT_EQ(app.host.PlaceOf(GadgetCrc32), (Rect{crcX, 115, boxWidth(5), 22}));
  EXPECT_EQ(app.host.PlaceOf(GadgetSha1), (Rect{crcX + boxWidth(5) + 10, 115, boxWidth(4), 22}));
  EXPECT_EQ(app.host.PlaceOf(GadgetFileTypesInput).x, 455 + boxWidth(10) + 10);
  EXPECT_EQ(app.host.PlaceOf(GadgetSubdirs).w, boxWidth(21));
  // No Relayout in the fixed window: a size event moves nothing.
  app.program->OnSizeEvent();
  app.host.PumpPending();
  EXPECT_EQ(app.host.PlaceOf(GadgetStop).x, 535);
}

TEST(Layout, BothWindowsStartWithTheirControlsPagesColumnsStatesAndTips) {
  for (SearchFlavour flavour : {SearchFlavour::Windows, SearchFlavour::Mac}) {
    const bool mac = flavour == SearchFlavour::Mac;
    SCOPED_TRACE(mac ? "mac" : "windows");
    App app(flavour);
    auto& h = app.host;
    EXPECT_EQ(h.title, TextFromAscii(" Vantrel v1.4"));
    EXPECT_EQ(h.created.size(), mac ? 37u : 43u);
    for (int absent : {8, 10, 12, 13, 16, 24, 26}) EXPECT_EQ(h.controls.count(absent), mac ? 0u : 1u) << absent;
    EXPECT_EQ(h.controls.count(GadgetMacPause), mac ? 1u : 0u);
    // Pages: the options on the first tab, the results on the second.
    EXPECT_EQ(h.At(GadgetPanel).tabs, (std::vector<Text>{TextFromAscii("Options"), TextFromAscii("Results")}));
    EXPECT_EQ(h.At(GadgetPanel).selectedTab, 0);
    EXPECT_EQ(h.At(GadgetSizeLimit).container, 0);
    EXPECT_EQ(h.At(GadgetDeleteSelected).container, 1);
    EXPECT_EQ(h.At(GadgetStop).container, -1);
    // Initial states.
    for (int g : {GadgetMinSize, GadgetMaxSize, GadgetFileTypesInput, GadgetMd5}) EXPECT_FALSE(h.At(g).enabled) << g;
    EXPECT_TRUE(h.At(GadgetMd5).checked);
    EXPECT_FALSE(h.At(GadgetCrc32).checked);
    EXPECT_TRUE(h.At(GadgetSubdirs).enabled);
    EXPECT_EQ(h.At(GadgetMinSize).text, TextFromAscii("0"));
    // Columns.
    const auto& columns = h.At(GadgetResults).columns;
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[1], std::make_pair(TextFromAscii("Filename"), mac ? 260 : 420));
    EXPECT_EQ(columns[3].first, TextFromAscii("MD5"));
    EXPECT_EQ(columns[4].first, TextFromAscii("SHA1"));
    EXPECT_EQ(columns[5], std::make_pair(TextFromAscii("CRC32"), mac ? 100 : 120));
    // Tooltips, in their order.
    EXPECT_EQ(h.tooltipOrder.size(), mac ? 19u : 21u);
    EXPECT_EQ(h.tooltipOrder[9], mac ? GadgetMacPause : GadgetPause);
    EXPECT_EQ(h.At(mac ? GadgetMacPause : GadgetPause).tooltip,
              TextFromAscii(mac ? "Pause/Resume searching" : "Pause searching"));
    EXPECT_EQ(h.At(GadgetBrowse).tooltip, TextFromAscii("Select a directory"));
  }
}

TEST(Layout, AWindowThatCannotOpenEndsTheProgramBeforeAnyControl) {
  testing::RecordingHost host;
  host.failToOpen = true;
  Program program(host, SearchFlavour::Windows);
  EXPECT_FALSE(program.StartUp());
  EXPECT_TRUE(host.ended);
  EXPECT_TRUE(host.created.empty());
  EXPECT_EQ(program.Run(), 0);
}

}  // namespace
}  // namespace vantrel
