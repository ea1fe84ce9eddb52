// The two control tables and Relayout. Each place formula is evaluated as its
// control is made, from the places the toolkit reports for the controls made
// before it, so a toolkit that adjusts a size is followed, not overruled.

#include "ui/layout.hpp"

#include <cmath>
#include <iterator>

#include "ui/gadgets.hpp"

namespace vantrel {
namespace {

using K = ControlKind;
using C = Container;

Text None(const UiTexts&) { return Text(); }
#define TEXT(field) [](const UiTexts& t) { return t.field; }
#define FIXED(literal) [](const UiTexts&) { return TextFromAscii(literal); }
// A place every length of which is written: all four scaled.
#define AT(x, y, w, h) [](Placer & p) -> Rect { return Rect{p.S(x), p.S(y), p.S(w), p.S(h)}; }
// A check box, or the label of the method row, as wide as its text and the
// box's room and as high as its text (and taller): x, y and taller scaled.
#define BOXED(x, y, taller) \
  [](Placer & p) -> Rect { return Rect{p.S(x), p.S(y), p.TW() + p.S(kBoxRoom), p.TH() + p.S(taller)}; }
// A place given by formulas over the placer.
#define PLACE(...) [](Placer & p) -> Rect { (void)p; return Rect{__VA_ARGS__}; }

// Room for a check box's square and the gap after it, besides its text. The
// method label keeps the same room, so the row's boxes stand alike.
constexpr int kBoxRoom = 20;
// The method row is that much taller than its text.
constexpr int kMethodRowTaller = 2;
// Between the method label and the boxes that follow it, and (the Mac
// window) between the result buttons.
constexpr int kMethodGap = 10;
constexpr int kMacButtonGap = 9;

int RightOf(Placer& p, int gadget) { return p.x(gadget) + p.w(gadget); }

void DisableMinSize(WindowHost& h) { h.SetEnabled(GadgetMinSize, false); }
void DisableMaxSize(WindowHost& h) { h.SetEnabled(GadgetMaxSize, false); }
void CheckAndDisableMd5(WindowHost& h) {
  h.SetChecked(GadgetMd5, true);
  h.SetEnabled(GadgetMd5, false);
}

}  // namespace

// The Windows table: every written length scaled to the placer's DPI, the
// measured texts as they are.
const std::vector<ControlRow>& WindowsControls() {
  static const std::vector<ControlRow> rows = {
      {GadgetDirectoryFrame, K::Frame, C::Window, None, AT(5, 0, 800, 40), nullptr},
      {GadgetDirectoryLabel, K::Label, C::Window, TEXT(TextDirectory), PLACE(p.S(13), p.S(15), p.S(105), p.TH()), nullptr},
      {GadgetDirectoryInput, K::TextField, C::Window, None, AT(120, 13, 520, 20), nullptr},
      {GadgetBrowse, K::Button, C::Window, TEXT(TextBrowse), AT(647, 12, 150, 22), nullptr},
      {GadgetSearchListFrame, K::Frame, C::Window, None, AT(5, 40, 800, 100), nullptr},
      {GadgetAdd, K::Button, C::Window, TEXT(TextAdd), AT(10, 55, 105, 36), nullptr},
      {GadgetRemove, K::Button, C::Window, TEXT(TextRemove), AT(10, 96, 105, 36), nullptr},
      {GadgetSearchList, K::ListBox, C::Window, None, AT(120, 55, 677, 76), nullptr},
      {GadgetPanelFrame, K::Frame, C::Window, None, AT(5, 140, 800, 403), nullptr},
      {GadgetPanel, K::Panel, C::Window, None, AT(10, 153, 790, 383), nullptr},
      {GadgetOptionsFrame, K::Frame, C::OptionsPage, None, AT(3, 0, 779, 353), nullptr},
      {GadgetSearchOptionsFrame, K::Frame, C::OptionsPage, TEXT(TextSearchOptions), AT(20, 25, 745, 143), nullptr},
      {GadgetHidden, K::CheckBox, C::OptionsPage, TEXT(TextIncludeHidden), BOXED(65, 60, 0), nullptr},
      {GadgetSystem, K::CheckBox, C::OptionsPage, TEXT(TextIncludeSystem), BOXED(65, 90, 0), nullptr},
      {GadgetSubdirs, K::CheckBox, C::OptionsPage, TEXT(TextSubdirectories), BOXED(65, 120, 0), nullptr},
      {GadgetOtherOptionsFrame, K::Frame, C::OptionsPage, TEXT(TextOtherOptions), AT(20, 186, 745, 143), nullptr},
      {GadgetSizeLimit, K::CheckBox, C::OptionsPage, TEXT(TextSizeLimit), BOXED(65, 220, 0), nullptr},
      {GadgetMinLabel, K::Label, C::OptionsPage, FIXED("Min."), AT(65, 259, 73, 20), nullptr},
      {GadgetMinSize, K::SpinField, C::OptionsPage, FIXED("0"), AT(105, 256, 98, 20), DisableMinSize},
      {GadgetMaxLabel, K::Label, C::OptionsPage, FIXED("Max."), AT(65, 289, 73, 20), nullptr},
      {GadgetMaxSize, K::SpinField, C::OptionsPage, FIXED("0"), AT(105, 286, 98, 20), DisableMaxSize},
      {GadgetMinUnitLabel, K::Label, C::OptionsPage, FIXED("Bytes"), AT(210, 259, 73, 20), nullptr},
      {GadgetMaxUnitLabel, K::Label, C::OptionsPage, FIXED("Bytes"), AT(210, 289, 73, 20), nullptr},
      {GadgetAlwaysOnTop, K::CheckBox, C::OptionsPage, TEXT(TextAlwaysOnTop), BOXED(455, 236, 0), nullptr},
      {GadgetHighPriority, K::CheckBox, C::OptionsPage, TEXT(TextHighPriority), BOXED(455, 266, 0), nullptr},
      {GadgetMethodLabel, K::Label, C::OptionsPage, TEXT(TextMethod), BOXED(465, 115, kMethodRowTaller), nullptr},
      {GadgetMd5, K::CheckBox, C::OptionsPage, FIXED("MD5"), BOXED(505, 115, kMethodRowTaller), nullptr},
      {GadgetCrc32, K::CheckBox, C::OptionsPage, FIXED("CRC32"), BOXED(565, 115, kMethodRowTaller), nullptr},
      {GadgetSha1, K::CheckBox, C::OptionsPage, FIXED("SHA1"), BOXED(565, 115, kMethodRowTaller), CheckAndDisableMd5},
      {GadgetFileTypes, K::CheckBox, C::OptionsPage, TEXT(TextFileTypes), BOXED(455, 65, 0), nullptr},
      {GadgetFileTypesInput, K::TextField, C::OptionsPage, None, AT(550, 62, 170, 20), nullptr},
      {GadgetResults, K::ResultList, C::ResultsPage, None, AT(3, 5, 779, 320), nullptr},
      {GadgetSelectAll, K::Button, C::ResultsPage, TEXT(TextSelectAll), AT(2, 330, 150, 22), nullptr},
      {GadgetSelectAllButOne, K::Button, C::ResultsPage, TEXT(TextSelectAllButOne), AT(160, 330, 150, 22), nullptr},
      {GadgetReverseSelection, K::Button, C::ResultsPage, TEXT(TextReverseSelection), AT(317, 330, 150, 22), nullptr},
      {GadgetClearList, K::Button, C::ResultsPage, TEXT(TextClearList), AT(474, 330, 150, 22), nullptr},
      {GadgetDeleteSelected, K::Button, C::ResultsPage, TEXT(TextDeleteSelected), AT(631, 330, 150, 22), nullptr},
      {GadgetProgressFrame, K::Frame, C::Window, None, AT(5, 545, 800, 45), nullptr},
      {GadgetProgress, K::ProgressBar, C::Window, None, AT(10, 560, 790, 20), nullptr},
      {GadgetSearchControlFrame, K::Frame, C::Window, None, AT(5, 593, 800, 45), nullptr},
      {GadgetStart, K::Button, C::Window, FIXED("Start"), AT(10, 605, 259, 25), nullptr},
      {GadgetPause, K::Button, C::Window, FIXED("Pause"), AT(276, 605, 259, 25), nullptr},
      {GadgetStop, K::Button, C::Window, FIXED("Stop"), AT(541, 605, 259, 25), nullptr},
  };
  return rows;
}

// The Mac table, in the toolkit's own (unscaled) pixels. A control placed
// after another reads that one's place back from the toolkit.
const std::vector<ControlRow>& MacControls() {
  static const std::vector<ControlRow> rows = {
      {GadgetDirectoryFrame, K::Frame, C::Window, None, PLACE(5, 5, p.W - 10, 40), nullptr},
      {GadgetDirectoryLabel, K::Label, C::Window, TEXT(TextDirectory), PLACE(10, 13, 100, 20), nullptr},
      {GadgetDirectoryInput, K::TextField, C::Window, None,
       PLACE(RightOf(p, GadgetDirectoryLabel) + 10, p.y(GadgetDirectoryLabel), 520, 20), nullptr},
      {GadgetBrowse, K::Button, C::Window, TEXT(TextBrowse),
       PLACE(RightOf(p, GadgetDirectoryInput) + 10, p.y(GadgetDirectoryLabel),
             p.W - RightOf(p, GadgetDirectoryInput) - 40, p.h(GadgetDirectoryLabel)),
       nullptr},
      {GadgetSearchListFrame, K::Frame, C::Window, None, PLACE(5, 50, p.W - 10, 88), nullptr},
      {GadgetAdd, K::Button, C::Window, TEXT(TextAdd), PLACE(10, 55, 105, 36), nullptr},
      {GadgetRemove, K::Button, C::Window, TEXT(TextRemove), PLACE(10, 96, 105, 36), nullptr},
      {GadgetSearchList, K::ListBox, C::Window, None,
       PLACE(RightOf(p, GadgetAdd) + 10, 55, p.W - p.w(GadgetAdd) - 40, 76), nullptr},
      {GadgetPanel, K::Panel, C::Window, None, PLACE(10, 153, p.W - 20, 383), nullptr},
      {GadgetSearchOptionsFrame, K::Frame, C::OptionsPage, TEXT(TextSearchOptions), PLACE(15, 25, 745, 143), nullptr},
      {GadgetSubdirs, K::CheckBox, C::OptionsPage, TEXT(TextSubdirectories), PLACE(65, 85, p.TW() + kBoxRoom, 20),
       nullptr},
      {GadgetOtherOptionsFrame, K::Frame, C::OptionsPage, TEXT(TextOtherOptions), PLACE(15, 186, 745, 143), nullptr},
      {GadgetSizeLimit, K::CheckBox, C::OptionsPage, TEXT(TextSizeLimit), PLACE(65, 226, p.TW() + kBoxRoom, 20),
       nullptr},
      {GadgetMinLabel, K::Label, C::OptionsPage, FIXED("Min."), PLACE(65, 262, 73, 20), nullptr},
      {GadgetMinSize, K::SpinField, C::OptionsPage, FIXED("0"), PLACE(105, 259, 98, 20), DisableMinSize},
      {GadgetMaxLabel, K::Label, C::OptionsPage, FIXED("Max."), PLACE(65, 292, 73, 20), nullptr},
      {GadgetMaxSize, K::SpinField, C::OptionsPage, FIXED("0"), PLACE(105, 289, 98, 20), DisableMaxSize},
      {GadgetMinUnitLabel, K::Label, C::OptionsPage, FIXED("Bytes"), PLACE(210, 262, 73, 20), nullptr},
      {GadgetMaxUnitLabel, K::Label, C::OptionsPage, FIXED("Bytes"), PLACE(210, 292, 73, 20), nullptr},
      {GadgetAlwaysOnTop, K::CheckBox, C::OptionsPage, TEXT(TextAlwaysOnTop), PLACE(455, 236, p.TW() + kBoxRoom, 20),
       nullptr},
      {GadgetHighPriority, K::CheckBox, C::OptionsPage, TEXT(TextHighPriority),
       PLACE(455, 266, p.TW() + kBoxRoom, 20), nullptr},
      {GadgetMethodLabel, K::Label, C::OptionsPage, TEXT(TextMethod), PLACE(465, 115, p.TW() + kBoxRoom, 22), nullptr},
      {GadgetMd5, K::CheckBox, C::OptionsPage, FIXED("MD5"),
       PLACE(RightOf(p, GadgetMethodLabel) + kMethodGap, 115, p.TW() + kBoxRoom, 22), nullptr},
      {GadgetCrc32, K::CheckBox, C::OptionsPage, FIXED("CRC32"),
       PLACE(RightOf(p, GadgetMd5) + kMethodGap, 115, p.TW() + kBoxRoom, 22), nullptr},
      {GadgetSha1, K::CheckBox, C::OptionsPage, FIXED("SHA1"),
       PLACE(RightOf(p, GadgetCrc32) + kMethodGap, 115, p.TW() + kBoxRoom, 22), CheckAndDisableMd5},
      {GadgetFileTypes, K::CheckBox, C::OptionsPage, TEXT(TextFileTypes), PLACE(455, 65, p.TW() + kBoxRoom, 20),
       nullptr},
      {GadgetFileTypesInput, K::TextField, C::OptionsPage, None, PLACE(RightOf(p, GadgetFileTypes) + 10, 65, 170, 20),
       nullptr},
      {GadgetResults, K::ResultList, C::ResultsPage, None, PLACE(3, 5, 770, 310), nullptr},
      {GadgetSelectAll, K::Button, C::ResultsPage, TEXT(TextSelectAll), PLACE(7, 317, 145, 22), nullptr},
      {GadgetSelectAllButOne, K::Button, C::ResultsPage, TEXT(TextSelectAllButOne),
       PLACE(RightOf(p, GadgetSelectAll) + kMacButtonGap, 317, 145, 22), nullptr},
      {GadgetReverseSelection, K::Button, C::ResultsPage, TEXT(TextReverseSelection),
       PLACE(RightOf(p, GadgetSelectAllButOne) + kMacButtonGap, 317, 145, 22), nullptr},
      {GadgetClearList, K::Button, C::ResultsPage, TEXT(TextClearList),
       PLACE(RightOf(p, GadgetReverseSelection) + kMacButtonGap, 317, 145, 22), nullptr},
      {GadgetDeleteSelected, K::Button, C::ResultsPage, TEXT(TextDeleteSelected),
       PLACE(RightOf(p, GadgetClearList) + kMacButtonGap - 2, 317, 145, 22), nullptr},
      {GadgetProgress, K::ProgressBar, C::Window, None, PLACE(10, p.H - 60, p.W - 20, 20), nullptr},
      {GadgetStart, K::Button, C::Window, FIXED("Start"), PLACE(10, p.H - 35, 255, 25), nullptr},
      {GadgetMacPause, K::Button, C::Window, FIXED("Pause"), PLACE(272, p.H - 35, 255, 25), nullptr},
      {GadgetStop, K::Button, C::Window, FIXED("Stop"), PLACE(535, p.y(GadgetStart), 255, 25), nullptr},
  };
  return rows;
}

#undef TEXT
#undef FIXED
#undef AT
#undef BOXED
#undef PLACE

const std::vector<ColumnRow>& ResultColumns() {
  static const std::vector<ColumnRow> columns = {
      {[](const UiTexts& t) { return t.TextColumnGroup; }, 60, 60},
      {[](const UiTexts& t) { return t.TextColumnFilename; }, 420, 260},
      {[](const UiTexts& t) { return t.TextColumnSize; }, 85, 85},
      {[](const UiTexts&) { return TextFromAscii("MD5"); }, 120, 100},
      {[](const UiTexts&) { return TextFromAscii("SHA1"); }, 120, 100},
      {[](const UiTexts&) { return TextFromAscii("CRC32"); }, 120, 100},
  };
  return columns;
}

const std::vector<TooltipRow>& Tooltips() {
  static const std::vector<TooltipRow> tips = {
      {GadgetDirectoryInput, &UiTexts::TextDirectoryTip},
      {GadgetBrowse, &UiTexts::TextDirectoryTip},
      {GadgetAdd, &UiTexts::TextAddTip},
      {GadgetRemove, &UiTexts::TextRemoveTip},
      {GadgetSearchList, &UiTexts::TextSearchListTip},
      {GadgetFileTypes, &UiTexts::TextFileTypesTip},
      {GadgetFileTypesInput, &UiTexts::TextFileTypesTip},
      {GadgetStart, &UiTexts::TextStartTip},
      {GadgetStop, &UiTexts::TextStopTip},
      {GadgetPause, &UiTexts::TextPauseTip},
      {GadgetHidden, &UiTexts::TextIncludeHidden},
      {GadgetSystem, &UiTexts::TextIncludeSystem},
      {GadgetSubdirs, &UiTexts::TextSubdirectories},
      {GadgetSizeLimit, &UiTexts::TextSizeLimit},
      {GadgetAlwaysOnTop, &UiTexts::TextAlwaysOnTop},
      {GadgetHighPriority, &UiTexts::TextHighPriority},
      {GadgetSelectAll, &UiTexts::TextSelectAll},
      {GadgetSelectAllButOne, &UiTexts::TextSelectAllButOne},
      {GadgetReverseSelection, &UiTexts::TextReverseSelection},
      {GadgetClearList, &UiTexts::TextClearList},
      {GadgetDeleteSelected, &UiTexts::TextDeleteSelected},
  };
  return tips;
}

int Rescaled(int pixels, int fromDpi, int toDpi) {
  // Whole numbers throughout, so a half is a half and goes to the even side.
  const long long scaled = static_cast<long long>(pixels) * toDpi;
  long long whole = scaled / fromDpi;
  long long rest = scaled % fromDpi;
  if (rest < 0) {
    whole -= 1;
    rest += fromDpi;
  }
  if (2 * rest > fromDpi || (2 * rest == fromDpi && whole % 2 != 0)) whole += 1;
  return static_cast<int>(whole);
}

int Scaled(int length, int dpi) { return Rescaled(length, kLayoutDpi, dpi); }

Extent Scaled(Extent extent, int dpi) { return {Scaled(extent.width, dpi), Scaled(extent.height, dpi)}; }

void BuildControls(WindowHost& host, SearchFlavour flavour, const UiTexts& texts, Placer& placer) {
  const bool mac = flavour == SearchFlavour::Mac;
  const auto& rows = mac ? MacControls() : WindowsControls();
  Container current = Container::Window;
  for (const ControlRow& row : rows) {
    if (row.container != current) {
      if (row.container == Container::OptionsPage) host.AddTab(GadgetPanel, texts.TextOptionsTab);
      if (row.container == Container::ResultsPage) host.AddTab(GadgetPanel, texts.TextResultsTab);
      if (row.container == Container::Window) host.EndTabs(GadgetPanel);
      current = row.container;
    }
    placer.own = row.text(texts);
    Rect place = row.place(placer);
    host.CreateControl(row.gadget, row.kind, place, placer.own);
    if (row.gadget == GadgetResults)
      for (const ColumnRow& column : ResultColumns())
        host.AddColumn(GadgetResults, column.title(texts), mac ? column.macWidth : placer.S(column.windowsWidth));
    if (row.after) row.after(host);
  }
  host.SetEnabled(GadgetFileTypesInput, false);
  // The same tips in the same order; the Mac window has no hidden and system
  // options and its Pause button has its own number.
  for (const TooltipRow& tip : Tooltips()) {
    if (mac && (tip.gadget == GadgetHidden || tip.gadget == GadgetSystem)) continue;
    host.SetToolTip(mac && tip.gadget == GadgetPause ? GadgetMacPause : tip.gadget, texts.*tip.text);
  }
}

void FollowDpi(WindowHost& host, const UiTexts& texts, Placer& placer, int fromDpi) {
  for (const ControlRow& row : WindowsControls()) {
    placer.own = row.text(texts);
    host.SetPlace(row.gadget, row.place(placer));
  }
  const int columns = static_cast<int>(ResultColumns().size());
  for (int column = 0; column < columns; ++column)
    host.SetColumnWidth(GadgetResults, column,
                        Rescaled(host.ColumnWidth(GadgetResults, column), fromDpi, placer.dpi));
}

namespace {

// The integer nearest to v, halves to the even one.
int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }

// Sets what one step names and leaves the rest of the place as it is now.
struct Mover {
  WindowHost& host;
  void X(int g, int v) { Set(g, [v](Rect& r) { r.x = v; }); }
  void Y(int g, int v) { Set(g, [v](Rect& r) { r.y = v; }); }
  void Width(int g, int v) { Set(g, [v](Rect& r) { r.w = v; }); }
  void Height(int g, int v) { Set(g, [v](Rect& r) { r.h = v; }); }
  int x(int g) { return host.PlaceOf(g).x; }
  int y(int g) { return host.PlaceOf(g).y; }
  int w(int g) { return host.PlaceOf(g).w; }
  int h(int g) { return host.PlaceOf(g).h; }
  int Right(int g) { return x(g) + w(g); }
  int Bottom(int g) { return y(g) + h(g); }
  template <typename F>
  void Set(int g, F change) {
    Rect r = host.PlaceOf(g);
    change(r);
    host.SetPlace(g, r);
  }
};

// Relayout's written lengths, at kLayoutDpi.
// Horizontal: what each stretched control leaves of the client width.
constexpr int kFrameWidthLess = 10;          // the five stacked frames, 5 each side
constexpr int kOptionsFrameWidthLess = 32;   // the options page's frame and the result list
constexpr int kGroupWidthLess = 65;          // the two captioned frames on the options page
constexpr int kDirectoryInputWidthLess = 285;  // the label before it and Browse after it
constexpr int kBrowseFromRight = 163;
constexpr int kPanelWidthLess = 20;          // the panel and the progress bar, 10 each side
constexpr int kSearchListWidthLess = 133;    // Add and Remove's column before it
// Horizontal: a control after another on the options page.
constexpr int kSpinAfterLabel = 40;          // a spin field after its label's x
constexpr int kUnitAfterLabel = 145;         // "Bytes" after its label's x
constexpr int kFileTypesInputAfterBox = 95;  // the file types text after its box's x
constexpr int kMethodAfterFileTypes = 15;    // the method label after the file types box's x
constexpr int kMethodStep = 60;              // SHA1 after MD5, CRC32 after SHA1
constexpr int kResultButtonGapMore = 1;      // added to a share of the width between result buttons
// Vertical: a control about the middle of its frame.
constexpr int kLabelBelowMiddle = 1;         // the directory label
constexpr int kInputAboveLabel = 2;          // the directory input above the label
constexpr int kBrowseAboveInput = 1;
constexpr int kAddAboveMiddle = 36;          // Add and Remove together about the middle
constexpr int kRemoveBelowAdd = 41;
constexpr int kListBelowAdd = 1;
constexpr int kPanelAboveMiddle = 192;       // about half the panel's height
constexpr int kPanelBelowMiddle = 3;
constexpr int kBarAboveMiddle = 10;          // half the progress bar's height, and the buttons'
constexpr int kBarBelowMiddle = 3;
// Shares of the client area (not scaled): per cent of W and of H.
constexpr float kCol1Share = 8.0f;
constexpr float kCol2Share = 55.0f;
constexpr float kButtonShare = 32.0f;
constexpr double kPauseShare = 34.0;
constexpr float kResultButtonShare = 19.0f;  // of the result list's width
constexpr float kResultGapDivisor = 86.0f;   // W / 86 between result buttons
constexpr float kDirectoryFrameShare = 6.3f;
constexpr float kSearchListFrameTimes = 2.5f;  // times the directory frame's height
constexpr double kPanelFrameShare = 62.5;
constexpr double kBottomFrameShare = 7.0;

}  // namespace

void Relayout(WindowHost& host, int W, int H, int dpi) {
  Mover m{host};
  auto S = [dpi](int length) { return Scaled(length, dpi); };
  auto F = [&S](int length) { return static_cast<float>(S(length)); };
  // Horizontal pass. The named quantities are single precision, rounded as
  // each is computed; expressions over them are then taken exactly.
  const float unit = static_cast<float>(W) / 100.0f;
  const float col1X = unit * kCol1Share;
  const float col2X = unit * kCol2Share;
  const float buttonW = unit * kButtonShare;
  for (int g : {GadgetDirectoryFrame, GadgetSearchListFrame, GadgetPanelFrame, GadgetProgressFrame,
                GadgetSearchControlFrame})
    m.Width(g, W - S(kFrameWidthLess));
  m.Width(GadgetOptionsFrame, W - S(kOptionsFrameWidthLess));
  m.Width(GadgetSearchOptionsFrame, W - S(kGroupWidthLess));
  m.Width(GadgetOtherOptionsFrame, W - S(kGroupWidthLess));
  m.Width(GadgetDirectoryInput, W - S(kDirectoryInputWidthLess));
  m.X(GadgetBrowse, W - S(kBrowseFromRight));
  m.Width(GadgetProgress, W - S(kPanelWidthLess));
  m.Width(GadgetPanel, W - S(kPanelWidthLess));
  m.Width(GadgetSearchList, W - S(kSearchListWidthLess));
  m.Width(GadgetResults, W - S(kOptionsFrameWidthLess));
  for (int g : {GadgetHidden, GadgetSystem, GadgetSubdirs, GadgetSizeLimit, GadgetMaxLabel}) m.X(g, Nearest(col1X));
  m.X(GadgetMaxSize, m.x(GadgetMaxLabel) + S(kSpinAfterLabel));
  m.X(GadgetMinLabel, m.x(GadgetMaxLabel));
  m.X(GadgetMinSize, m.x(GadgetMaxSize));
  m.X(GadgetMinUnitLabel, m.x(GadgetMaxLabel) + S(kUnitAfterLabel));
  m.X(GadgetMaxUnitLabel, m.x(GadgetMaxLabel) + S(kUnitAfterLabel));
  for (int g : {GadgetAlwaysOnTop, GadgetHighPriority, GadgetFileTypes}) m.X(g, Nearest(col2X));
  m.X(GadgetFileTypesInput, m.x(GadgetFileTypes) + S(kFileTypesInputAfterBox));
  m.Width(GadgetStart, Nearest(buttonW));
  m.X(GadgetPause, Nearest(static_cast<double>(unit) * kPauseShare));
  m.Width(GadgetPause, Nearest(buttonW));
  m.X(GadgetMethodLabel, m.x(GadgetFileTypes) + S(kMethodAfterFileTypes));
  m.X(GadgetMd5, m.Right(GadgetMethodLabel) + S(kMethodGap));
  m.X(GadgetSha1, m.x(GadgetMd5) + S(kMethodStep));
  m.X(GadgetCrc32, m.x(GadgetSha1) + S(kMethodStep));
  const int gap = m.x(GadgetPause) - m.Right(GadgetStart);
  m.X(GadgetStop, m.Right(GadgetPause) + gap);
  m.Width(GadgetStop, Nearest(buttonW));
  const float barW = static_cast<float>(m.w(GadgetResults)) / 100.0f * kResultButtonShare;
  const float gap86 = static_cast<float>(W) / kResultGapDivisor;
  m.Width(GadgetSelectAll, Nearest(barW));
  const int resultButtons[] = {GadgetSelectAll, GadgetSelectAllButOne, GadgetReverseSelection, GadgetClearList,
                               GadgetDeleteSelected};
  for (std::size_t i = 1; i < std::size(resultButtons); ++i) {
    const int before = resultButtons[i - 1];
    m.X(resultButtons[i], Nearest(static_cast<double>(m.Right(before)) + static_cast<double>(gap86) +
                                  S(kResultButtonGapMore)));
    m.Width(resultButtons[i], Nearest(barW));
  }

  // Vertical pass: the five frames stack from the top, each control about
  // the middle of its frame.
  const float hUnit = static_cast<float>(H) / 100.0f;
  m.Height(GadgetDirectoryFrame, Nearest(static_cast<double>(hUnit) * static_cast<double>(kDirectoryFrameShare)));
  float t = static_cast<float>(m.h(GadgetDirectoryFrame)) / 2.0f - static_cast<float>(m.h(GadgetDirectoryLabel)) / 2.0f;
  m.Y(GadgetDirectoryLabel,
      Nearest(static_cast<double>(m.y(GadgetDirectoryFrame)) + static_cast<double>(t) + S(kLabelBelowMiddle)));
  m.Y(GadgetDirectoryInput, m.y(GadgetDirectoryLabel) - S(kInputAboveLabel));
  m.Y(GadgetBrowse, m.y(GadgetDirectoryInput) - S(kBrowseAboveInput));

  t = static_cast<float>(m.h(GadgetDirectoryFrame)) * kSearchListFrameTimes;
  m.Y(GadgetSearchListFrame, m.Bottom(GadgetDirectoryFrame));
  m.Height(GadgetSearchListFrame, Nearest(t));
  t = static_cast<float>(m.h(GadgetSearchListFrame)) / 2.0f - F(kAddAboveMiddle);
  m.Y(GadgetAdd, Nearest(static_cast<double>(m.y(GadgetSearchListFrame)) + static_cast<double>(t)));
  m.Y(GadgetRemove, m.y(GadgetAdd) + S(kRemoveBelowAdd));
  m.Y(GadgetSearchList, m.y(GadgetAdd) + S(kListBelowAdd));

  t = static_cast<float>(static_cast<double>(H) / 100.0 * kPanelFrameShare);
  m.Y(GadgetPanelFrame, m.Bottom(GadgetSearchListFrame));
  m.Height(GadgetPanelFrame, Nearest(t));
  t = static_cast<float>(m.h(GadgetPanelFrame)) / 2.0f - F(kPanelAboveMiddle);
  m.Y(GadgetPanel, Nearest(static_cast<double>(m.y(GadgetPanelFrame)) + static_cast<double>(t) + S(kPanelBelowMiddle)));

  t = static_cast<float>(static_cast<double>(H) / 100.0 * kBottomFrameShare);
  m.Y(GadgetProgressFrame, m.Bottom(GadgetPanelFrame));
  m.Height(GadgetProgressFrame, Nearest(t));
  t = static_cast<float>(m.h(GadgetProgressFrame)) / 2.0f - F(kBarAboveMiddle);
  m.Y(GadgetProgress, Nearest(static_cast<double>(m.y(GadgetProgressFrame)) + static_cast<double>(t) + S(kBarBelowMiddle)));
  m.Y(GadgetSearchControlFrame, m.Bottom(GadgetProgressFrame));
  m.Height(GadgetSearchControlFrame, m.h(GadgetProgressFrame));
  // The search buttons as far below their frame's top as the bar is below its own.
  for (int g : {GadgetStart, GadgetStop, GadgetPause})
    m.Y(g, Nearest(static_cast<double>(m.y(GadgetSearchControlFrame)) + static_cast<double>(t)));
}

}  // namespace vantrel
