/*
 * Builds two kinds of window on the dialog layer: a grid of text cells that its caller paints, and
 * a box with one input line. Events for the grid windows come through DispatchTextWindowEvent,
 * which finds the window by its SDL id in a shared list, translates the event and calls the
 * window's handler. The box is driven by its owner instead, who calls PumpTextBox until it answers
 * something other than kEditing. Neither opens without the program's main window.
 */
#include "host/window/text_window.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/dialog/dialog_window.h"
#include "host/gui_shared.h"
#include "host/window/window_internal.h"

namespace host {

// Held by the caller and by g_textWindows at once, from OpenTextWindow until CloseTextWindow
// deletes it. The SDL id is kept so that an event can be matched without asking the dialog.
struct TextWindow {
  DialogWindow* pDialog;
  uint32_t uWindowId;
  TextWindowHandler pfnHandler;
  void* pUser;
};

struct TextBox {
  DialogWindow* pDialog;
  // Stays set once Enter is taken: the line turns read-only, and later pumps answer kAccepted
  // unless a quit or a close comes first.
  bool bAccepted;
  bool bEditing;  // the edit line has the keys
  // UTF-8 with its ending zero, so at most 1023 bytes of text.
  char text[1024];
};

namespace {

constexpr const char* kCellFontFamily = "Liberation Mono";
constexpr float kCellFontPixels = 15.0f;
constexpr int kLeftArrowVk = 0x25;
constexpr int kRightArrowVk = 0x27;
constexpr int kHomeVk = 0x24;
constexpr int kEndVk = 0x23;
constexpr int kSpaceVk = 0x20;

std::vector<TextWindow*> g_textWindows;

// Red is in the low byte, then green, then blue; the top byte is dropped and the result is opaque.
// 0x00FF8000 becomes red 0, green 128, blue 255.
ImU32 ToGuiColor(uint32_t colorRef) {
  return IM_COL32(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF, 0xFF);
}

// The virtual-key code of an SDL key; 0 for keys the debugger has no use for.
int32_t VirtualKeyOf(SDL_Keycode key) {
  // SDL numbers letters, digits and F1 to F12 in unbroken runs, so an offset is enough: SDLK_c
  // gives 'A' + 2, which is 67.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_PAGEUP: return kVkPrior;
    case SDLK_PAGEDOWN: return kVkNext;
    case SDLK_UP: return kVkUp;
    case SDLK_DOWN: return kVkDown;
    case SDLK_LEFT: return kLeftArrowVk;
    case SDLK_RIGHT: return kRightArrowVk;
    case SDLK_HOME: return kHomeVk;
    case SDLK_END: return kEndVk;
    case SDLK_SPACE: return kSpaceVk;
    default: return 0;
  }
}

// What a handler is told of an SDL event; false when nothing.
bool Translate(const SDL_Event& sdlEvent, TextWindowEvent* event) {
  *event = TextWindowEvent{};
  if (sdlEvent.type == SDL_KEYDOWN) {
    event->type = TextWindowEventType::kKeyDown;
    event->key = VirtualKeyOf(sdlEvent.key.keysym.sym);
    event->bControl = (sdlEvent.key.keysym.mod & KMOD_CTRL) != 0;
    // A key without a code is not passed to the handler.
    return event->key != 0;
  }
  if (sdlEvent.type != SDL_WINDOWEVENT) return false;
  switch (sdlEvent.window.event) {
    // SDL sends this for a change made by the user or by the program, so one case covers both.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      event->type = TextWindowEventType::kResize;
      event->width = sdlEvent.window.data1;
      event->height = sdlEvent.window.data2;
      return true;
    case SDL_WINDOWEVENT_CLOSE:
      event->type = TextWindowEventType::kClose;
      return true;
    case SDL_WINDOWEVENT_EXPOSED:
      event->type = TextWindowEventType::kExpose;
      return true;
    default:
      return false;
  }
}

// A run's Latin-1 bytes as UTF-8, a control character as a blank so that
// the characters after it keep their places.
std::string EncodeRun(const char* text) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p < 0x20 || *p == 0x7F) {
      out += ' ';
    } else if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else {
      // A Latin-1 byte from 0x80 up is its own code point and takes two bytes in UTF-8: 0xE9
      // becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (*p >> 6));
      out += static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  return out;
}

}  // namespace

TextWindow* OpenTextWindow(const char* title, int x, int y, int width, int height,
                           TextWindowHandler handler, void* user) {
  // They sit beside the program's window: without it there is no display.
  if (MainSdlWindow() == nullptr) return nullptr;
  DialogOptions options;
  options.bPlaced = true;
  options.x = x;
  options.y = y;
  options.bModal = false;
  options.pFontFamily = kCellFontFamily;
  options.fFontPixels = kCellFontPixels;
  DialogWindow* dialog = OpenDialogWindow(title, width, height, MainSdlWindow(), options);
  if (dialog == nullptr) return nullptr;
  auto* window = new TextWindow{dialog, SDL_GetWindowID(static_cast<SDL_Window*>(DialogNativeWindow(dialog))),
                                handler, user};
  g_textWindows.push_back(window);
  return window;
}

void CloseTextWindow(TextWindow* window) {
  if (window == nullptr) return;
  // Off the list before it is destroyed, so that dispatch can't find a freed window.
  g_textWindows.erase(std::remove(g_textWindows.begin(), g_textWindows.end(), window), g_textWindows.end());
  CloseDialogWindow(window->pDialog);
  delete window;
}

void SetTextWindowTitle(TextWindow* window, const char* title) { SetDialogTitle(window->pDialog, title); }

void FocusTextWindow(TextWindow* window) {
  auto* native = static_cast<SDL_Window*>(DialogNativeWindow(window->pDialog));
  SDL_RaiseWindow(native);
  SDL_SetWindowInputFocus(native);
}

void TextWindowCellSize(TextWindow* window, int* advance, int* height) {
  DialogFontCell(window->pDialog, advance, height);
}

// Draws the whole window anew on each call, in layers: the background, the rows that differ from
// it, then the text on top. rowBackgrounds must hold at least `rows` entries.
void PaintTextWindow(TextWindow* window, const TextRun* runs, size_t runCount, const uint32_t* rowBackgrounds,
                     int rows, int columnWidth, int lineHeight, uint32_t background) {
  BeginDialogFrame(window->pDialog);
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  list->AddRectFilled(ImVec2(0, 0), size, ToGuiColor(background));
  for (int row = 0; row < rows; ++row) {
    if (rowBackgrounds[row] == background) continue;
    // With a line height of 18, row 3 is the band from 54 to 72, across the full width.
    const float top = static_cast<float>(row * lineHeight);
    list->AddRectFilled(ImVec2(0, top), ImVec2(size.x, top + lineHeight), ToGuiColor(rowBackgrounds[row]));
  }
  for (size_t i = 0; i < runCount; ++i) {
    const TextRun& run = runs[i];
    const std::string text = EncodeRun(run.text);
    // Each run is placed by its cell, not after the run before it: column 10 with a width of 9
    // starts at x 90.
    list->AddText(ImVec2(static_cast<float>(run.column * columnWidth), static_cast<float>(run.row * lineHeight)),
                  ToGuiColor(run.uTextColor), text.c_str(), text.c_str() + text.size());
  }
  EndDialogFrame(window->pDialog);
}

bool DispatchTextWindowEvent(const void* sdlEvent) {
  const auto& event = *static_cast<const SDL_Event*>(sdlEvent);
  const uint32_t id = EventWindowId(event);
  if (id == 0) return false;
  for (TextWindow* window : g_textWindows) {
    if (window->uWindowId != id) continue;
    TextWindowEvent translated;
    // The handler may close the window: nothing of it is used afterwards.
    if (Translate(event, &translated)) window->pfnHandler(window->pUser, translated);
    // True even when the handler was told nothing, since the event belonged to this window.
    // Returning here also ends the walk over a list that the handler may just have changed.
    return true;
  }
  return false;
}

namespace {

// One frame of the box.
void DrawTextBox(TextBox* box) {
  BeginDialogFrame(box->pDialog);
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("##box", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground);
  // The request is for the next item, the edit line, and may take effect only a frame later, so it
  // is repeated until the line is active. An accepted line no longer asks for the keys.
  if (!box->bAccepted && !box->bEditing) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(-1.0f);
  const ImGuiInputTextFlags flags =
      ImGuiInputTextFlags_EnterReturnsTrue | (box->bAccepted ? ImGuiInputTextFlags_ReadOnly : 0);
  // With EnterReturnsTrue this is true on Enter, not on every edit.
  if (ImGui::InputText("##line", box->text, sizeof box->text, flags)) box->bAccepted = true;
  box->bEditing = ImGui::IsItemActive();
  ImGui::End();
  EndDialogFrame(box->pDialog);
}

}  // namespace

TextBox* OpenTextBox(const char* title, int x, int y, int width, int height, TextWindow* owner) {
  if (MainSdlWindow() == nullptr) return nullptr;
  DialogOptions options;
  options.bPlaced = true;
  options.x = x;
  options.y = y;
  options.pQuitWindow = MainSdlWindow();
  // The owner is optional; without one the dialog is opened with a null owner window.
  void* ownerWindow = owner != nullptr ? DialogNativeWindow(owner->pDialog) : nullptr;
  DialogWindow* dialog = OpenDialogWindow(title, width, height, ownerWindow, options);
  if (dialog == nullptr) return nullptr;
  auto* box = new TextBox{dialog, false, false, {}};
  // The edit line takes the keys from the first one typed: it is made
  // active before any event is read.
  for (int frame = 0; frame < 2 && !box->bEditing; ++frame) DrawTextBox(box);
  return box;
}

void CloseTextBox(TextBox* box) {
  if (box == nullptr) return;
  CloseDialogWindow(box->pDialog);
  delete box;
}

// Runs one step of the box: takes events, draws a frame, then judges the keys. A quit or a close
// returns at once, without drawing.
TextBoxState PumpTextBox(TextBox* box, int milliseconds) {
  switch (PumpDialogEvents(box->pDialog, milliseconds)) {
    case DialogRequest::kQuit: return TextBoxState::kQuit;
    case DialogRequest::kClose: return TextBoxState::kClosed;
    case DialogRequest::kNone: break;
  }
  // The keys are read from the events themselves: a press and its release
  // taken in one pump leave no key state for the GUI to see. The frame
  // comes first, so the characters typed before Enter are in the line.
  DrawTextBox(box);
  if (DialogKeyPressed(box->pDialog, SDLK_RETURN) || DialogKeyPressed(box->pDialog, SDLK_KP_ENTER))
    box->bAccepted = true;
  // Tested before Escape, so when both keys arrive in one pump the text is accepted.
  if (box->bAccepted) return TextBoxState::kAccepted;
  return DialogKeyPressed(box->pDialog, SDLK_ESCAPE) ? TextBoxState::kCancelled : TextBoxState::kEditing;
}

// Points into the box itself: it changes as the line is edited and is gone after CloseTextBox.
const char* TextBoxText(const TextBox* box) { return box->text; }

}  // namespace host
