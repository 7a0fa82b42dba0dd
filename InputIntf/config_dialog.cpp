// The configuration dialog: the controller picture filling a window of its
// own, a clickable text per binding of the chosen player, the player choice,
// Save and Cancel. It runs its own event loop until it closes; a capture is a
// state of that loop, so the dialog keeps drawing and can be closed while it
// waits for an input.
#include "InputIntf/config_dialog.h"

#include <imgui.h>

#include <cstring>
#include <string>

#include "InputIntf/dialog_layout.h"
#include "InputIntf/dialog_model.h"
#include "InputIntf/dialog_picture.h"
#include "InputIntf/input_devices.h"
#include "host/dialog/dialog_window.h"

namespace {

constexpr const char* kDialogTitle = "Configure Controls";
constexpr int kFrameWaitMs = 15;  // the capture looks at joysticks this often
constexpr uint8_t kWhite = 0xFF;
// Texts over the picture are plain panels in the classic face colour.
constexpr ImU32 kPanelColour = IM_COL32(212, 208, 200, 255);
constexpr ImU32 kTextColour = IM_COL32(0, 0, 0, 255);
constexpr float kTextInset = 2.0f;

// The picture as the dialog shows it (24-bit BGR rows, top-down); white
// where it could not be decoded, like the dialog under it.
uint8_t g_hPicture[kPictureHeight * kPictureStride];

ImVec2 Corner(const PixelRect& r) { return ImVec2(r.x, r.y); }
ImVec2 Size(const PixelRect& r) { return ImVec2(r.width, r.height); }

void DrawCaptions() {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (const DialogCaption& caption : kCaptions) {
    draw->AddText(Corner(ToPixels(caption.rect)), kTextColour, caption.text);
  }
}

// A binding's text as a clickable panel, its text clipped to it; true when
// clicked.
bool BindingPanel(const BindingControl& control, const std::string& text) {
  const PixelRect r = ToPixels(control.rect);
  ImGui::SetCursorPos(Corner(r));
  ImGui::PushID(control.id);
  const bool clicked = ImGui::InvisibleButton("##binding", Size(r));
  ImGui::PopID();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 end(r.Right(), r.Bottom());
  draw->AddRectFilled(Corner(r), end, kPanelColour);
  draw->PushClipRect(Corner(r), end, true);
  draw->AddText(ImVec2(r.x + kTextInset, r.y + kTextInset), kTextColour, text.c_str());
  draw->PopClipRect();
  return clicked;
}

void PlayerChoice(DialogModel& model) {
  const PixelRect r = ToPixels(kPlayerChoiceRect);
  ImGui::SetCursorPos(Corner(r));
  ImGui::SetNextItemWidth(r.width);
  ImGui::BeginDisabled(model.Capturing());
  if (ImGui::BeginCombo("##player", kPlayerNames[model.Player()])) {
    for (int player = 0; player < static_cast<int>(std::size(kPlayerNames)); ++player) {
      if (ImGui::Selectable(kPlayerNames[player], player == model.Player())) model.ChoosePlayer(player);
    }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
}

bool PushButton(const char* text, const DialogRect& rect) {
  const PixelRect r = ToPixels(rect);
  ImGui::SetCursorPos(Corner(r));
  return ImGui::Button(text, Size(r));
}

// One frame of the dialog; the id of the button pressed, or 0.
int DrawDialog(DialogModel& model, uintptr_t picture) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32_WHITE);
  ImGui::Begin("##configure", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  if (picture != 0) {
    ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(picture), ImVec2(0, 0),
                                         ImVec2(kPictureWidth, kPictureHeight));
  }
  DrawCaptions();
  for (int row = 0; row < kBindingRows; ++row) {
    if (BindingPanel(g_bindingControls[row], model.RowText(row)) && !model.Capturing()) model.BeginCapture(row);
  }
  PlayerChoice(model);
  int pressed = 0;
  if (PushButton("Save", kSaveRect)) pressed = kControlSave;
  if (PushButton("Cancel", kCancelRect)) pressed = kControlCancel;
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  return model.Capturing() ? 0 : pressed;
}

}  // namespace

void CreateDialogPicture() {
  if (!DecodePicture(g_pictureJpeg, g_hPicture, g_pictureJpegSize, kPictureStride, kPictureWidth, kPictureHeight)) {
    std::memset(g_hPicture, kWhite, sizeof g_hPicture);
  }
}

const uint8_t* DialogPicture() { return g_hPicture; }

void RunConfigDialog(void* owner) {
  host::DialogWindow* window = host::OpenDialogWindow(kDialogTitle, kDialogWidth, kDialogHeight, owner);
  if (window == nullptr) return;
  g_inputDevices.SetWindow(host::DialogNativeWindow(window));
  const uintptr_t picture =
      host::CreateDialogTexture(window, g_hPicture, kPictureWidth, kPictureHeight, kPictureStride);
  DialogModel model(g_inputDevices);
  for (;;) {
    // Closing the dialog's window, or the program's, cancels.
    if (host::PumpDialogEvents(window, kFrameWaitMs) != host::DialogRequest::kNone) {
      model.Cancel();
      break;
    }
    model.StepCapture();
    host::BeginDialogFrame(window);
    const int pressed = DrawDialog(model, picture);
    host::EndDialogFrame(window);
    if (pressed == kControlSave) {
      model.Save();
      break;
    }
    if (pressed == kControlCancel) {
      model.Cancel();
      break;
    }
  }
  g_inputDevices.SetWindow(nullptr);
  host::CloseDialogWindow(window);
}
