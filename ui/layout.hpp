#pragma once
// The controls of both main windows as data: number, kind, container, place
// (a formula over the controls made before and the measured texts), text and
// what happens right after each is made; and Relayout, which moves and
// stretches the sizable window's controls.
//
// Every length is written for a screen of 96 dots per inch. The sizable
// window is laid out for the DPI of the monitor it is on: each written length
// is scaled by DPI / 96 and rounded to the nearest pixel (a half to the even
// one), while measured texts are taken as the layer's font gives them. At 96
// DPI every place is the written one. The fixed window is given at 96 DPI
// alone: its toolkit scales by itself.

#include <vector>

#include "engine/search_worker.hpp"
#include "ui/ui_texts.hpp"
#include "ui/window_host.hpp"

namespace vantrel {

// Where a control lies: the window's client area or a page of GadgetPanel.
enum class Container { Window, OptionsPage, ResultsPage };

// The DPI the layout's lengths are written for.
inline constexpr int kLayoutDpi = 96;

// Scales a length written for kLayoutDpi to dpi: the nearest whole pixel, a
// half to the even one.
int Scaled(int length, int dpi);
Extent Scaled(Extent extent, int dpi);
// Scales a length in pixels at fromDpi to toDpi, rounded as Scaled rounds.
int Rescaled(int pixels, int fromDpi, int toDpi);

// What a place formula may read: the window's size, the places of controls
// made before, the measured width and height of the control's own text, and
// the DPI its written lengths are scaled to (S).
class Placer {
 public:
  Placer(WindowHost& host, int width, int height, const std::function<int(const Text&)>& textWidth,
         const std::function<int(const Text&)>& textHeight, int scaleDpi = kLayoutDpi)
      : host_(host), W(width), H(height), dpi(scaleDpi), textWidth_(textWidth), textHeight_(textHeight) {}
  int x(int gadget) { return host_.PlaceOf(gadget).x; }
  int y(int gadget) { return host_.PlaceOf(gadget).y; }
  int w(int gadget) { return host_.PlaceOf(gadget).w; }
  int h(int gadget) { return host_.PlaceOf(gadget).h; }
  int TW() { return textWidth_(own); }
  int TH() { return textHeight_(own); }
  // A written length at the placer's DPI.
  int S(int length) const { return Scaled(length, dpi); }

 private:
  WindowHost& host_;

 public:
  const int W;
  const int H;
  const int dpi;
  Text own;  // the text of the control being placed

 private:
  const std::function<int(const Text&)>& textWidth_;
  const std::function<int(const Text&)>& textHeight_;
};

struct ControlRow {
  int gadget;
  ControlKind kind;
  Container container;
  Text (*text)(const UiTexts&);
  Rect (*place)(Placer&);
  void (*after)(WindowHost&);  // may be null
};

struct ColumnRow {
  Text (*title)(const UiTexts&);
  int windowsWidth;
  int macWidth;
};

struct TooltipRow {
  int gadget;
  Text UiTexts::*text;
};

// The control tables, in creation order, of the sizable window and the fixed one.
const std::vector<ControlRow>& WindowsControls();
const std::vector<ControlRow>& MacControls();
// The result list's columns, with their widths in each window.
const std::vector<ColumnRow>& ResultColumns();
// The tooltips in the order they are attached (the sizable window's numbers).
const std::vector<TooltipRow>& Tooltips();

// Creates every control of the table, with its columns (their widths scaled
// to the placer's DPI), then disables the file-types input and attaches the
// tooltips in order.
void BuildControls(WindowHost& host, SearchFlavour flavour, const UiTexts& texts, Placer& placer);
// Gives the sizable window's controls the places the table gives them at the
// placer's DPI, with the texts measured anew, and the result list's columns
// widths rescaled from fromDpi (so a column the user widened stays wider).
// Relayout then stretches them for the window's size, as after BuildControls.
void FollowDpi(WindowHost& host, const UiTexts& texts, Placer& placer, int fromDpi);

// The smallest client area of the sizable window, at kLayoutDpi.
inline constexpr Extent kSmallestClient{810, 645};
// The client area the sizable window opens with (at kLayoutDpi), and the fixed window's.
inline constexpr Extent kWindowsClient{972, 700};
inline constexpr Extent kMacClient{800, 600};

// Moves and stretches the sizable window's controls for a client area of
// W x H pixels, its written lengths scaled to dpi.
void Relayout(WindowHost& host, int W, int H, int dpi);

}  // namespace vantrel
