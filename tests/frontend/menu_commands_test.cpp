// The menu's commands, check marks and speed keys, and the Select Drive
// dialog's list, without a window.
#include "frontend/menu_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "dynarec/dynarec.h"
#include "frontend/dialogs.h"
#include "frontend/settings.h"
#include "graphics/renderer_hooks.h"
#include "host/window/window.h"
#include "machine/sh4/recompiler_links.h"
#include "machine/sh4/soft_reset.h"

namespace {

// Puts every menu-controlled setting back to its start value around a test.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { Defaults(); }
  void TearDown() override {
    Defaults();
    // Defaults leaves the renderer hooks and the drive probe alone, so a test that replaced them
    // has them put back here.
    g_RendererHooks = NullRendererHooks();
    g_pfnIsCdRomDrive = saved_;
  }
  // Also called between the cases of a table, so that each command starts from the same settings
  // and not from what the last one left.
  static void Defaults() {
    g_uCableType = 0;
    g_bCapcomHack = 0;
    g_uPriorityClass = kPriorityNormal;
    g_bPaused = 0;
    g_bUseZWrite = 0;
    g_bUseAlphaTestZWrite = 0;
    g_bWireframe = 0;
    g_bShowStats = 1;
    g_bStarted = 0;
    g_uSpeedPercent = kDefaultSpeedPercent;
    std::strcpy(g_szDrive, "g:");
    g_pDynarec = nullptr;
    // The reset test binds the recompiler and leaves a reset pending; both are undone so that they
    // don't reach the next test.
    g_RecompilerLinks = StandInRecompilerLinks();
    ForgetSh4Resets();
  }
  // Read when the fixture is constructed, before a test body can replace the probe.
  CdRomProbe saved_ = g_pfnIsCdRomDrive;
};

// Walks the menu depth first. An entry whose command is kCommandNone is treated as a submenu and
// its items are searched under its path, which is how "Use ZWrite" becomes "/Options/Configure
// Video/Use ZWrite". Submenus add their own paths too, but the returned set holds only real
// commands, and a command listed twice appears in it once.
std::set<uint32_t> CollectCommands(std::span<const MenuEntry> entries, std::string path,
                                   std::set<std::string>* paths) {
  std::set<uint32_t> commands;
  for (const MenuEntry& entry : entries) {
    const std::string here = path + "/" + entry.text;
    paths->insert(here);
    if (entry.command == kCommandNone) {
      const std::set<uint32_t> inner = CollectCommands(entry.items, here, paths);
      commands.insert(inner.begin(), inner.end());
    } else {
      commands.insert(entry.command);
    }
  }
  return commands;
}

TEST_F(MenuTest, TheMenuHoldsEveryCommandWhereThePlayerLooksForIt) {
  std::set<std::string> paths;
  const std::set<uint32_t> commands = CollectCommands(MainMenu(), "", &paths);
  // The command set must match exactly, so a command added to the menu has to be added here. The
  // paths below need only be present; extra ones pass unnoticed.
  EXPECT_EQ(commands, (std::set<uint32_t>{104, 32777, 32778, 32780, 32782, 32783, 32785, 32786,
                                          32787, 32788, 32789, 32790, 32792, 32793, 32794, 32795,
                                          32796}));
  for (const char* path :
       {"/Run/Start", "/Run/Pause", "/Run/Reset", "/Run/Exit", "/Options/Drive",
        "/Options/Configure Video/Use ZWrite", "/Options/Configure Video/Use AlphaTest ZWrite",
        "/Options/Configure Video/Wireframe", "/Options/Configure Video/Show stats",
        "/Options/Configure Controls", "/Options/Cable Type/VGA", "/Options/Cable Type/NTSC",
        "/Options/Priority/Normal", "/Options/Priority/Above Normal", "/Options/Capcom Hack",
        "/Help/Contents...", "/Help/About ..."})
    EXPECT_TRUE(paths.count(path)) << path;
}

// CheckedItems asks about these commands and no others, so a new item with a check mark is covered
// only once it is listed here.
const uint32_t kToggledItems[] = {kCommandVga,       kCommandNtsc,
                                   kCommandCapcomHack, kCommandPriorityNormal,
                                   kCommandPriorityAboveNormal, kCommandPause,
                                   kCommandUseZWrite,  kCommandUseAlphaTestZWrite,
                                   kCommandWireframe,  kCommandShowStats};

std::set<uint32_t> CheckedItems() {
  std::set<uint32_t> checked;
  for (uint32_t command : kToggledItems)
    if (IsMenuItemChecked(command)) checked.insert(command);
  return checked;
}

TEST_F(MenuTest, CommandsSetTheirSettingsAndCheckMarksFollow) {
  using Set = std::set<uint32_t>;
  // The marks that follow from Defaults: cable type 0 is VGA, the priority is normal and the
  // statistics are on.
  const Set atStart = {kCommandVga, kCommandPriorityNormal, kCommandShowStats};
  EXPECT_EQ(CheckedItems(), atStart);
  // Expected marks for a toggle that starts off: the starting ones plus its own. NTSC and Above
  // Normal list their whole set instead, because there a mark moves from one item to another.
  auto with = [&](uint32_t command) {
    Set items = atStart;
    items.insert(command);
    return items;
  };
  struct Case {
    uint32_t command;
    // Looks at the setting itself after the command has run, so a check mark that moved without
    // its setting is caught.
    std::function<bool()> changed;
    Set checked;
    bool toggle;  // chosen again, it undoes itself
  };
  const Case cases[] = {
      {kCommandNtsc, [] { return g_uCableType == 2; },
       {kCommandNtsc, kCommandPriorityNormal, kCommandShowStats}, false},
      {kCommandVga, [] { return g_uCableType == 0; }, atStart, false},
      {kCommandCapcomHack, [] { return g_bCapcomHack == 1; }, with(kCommandCapcomHack), true},
      {kCommandPriorityAboveNormal, [] { return g_uPriorityClass == 0x8000; },
       {kCommandVga, kCommandPriorityAboveNormal, kCommandShowStats}, false},
      {kCommandPriorityNormal, [] { return g_uPriorityClass == 0x20; }, atStart, false},
      {kCommandPause, [] { return g_bPaused == 1; }, with(kCommandPause), true},
      {kCommandUseZWrite, [] { return g_bUseZWrite == 1; }, with(kCommandUseZWrite), true},
      {kCommandUseAlphaTestZWrite, [] { return g_bUseAlphaTestZWrite == 1; },
       with(kCommandUseAlphaTestZWrite), true},
      {kCommandWireframe, [] { return g_bWireframe == 1; }, with(kCommandWireframe), true},
      {kCommandShowStats, [] { return g_bShowStats == 0; },
       {kCommandVga, kCommandPriorityNormal}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Defaults();
    OnCommand(c.command);
    EXPECT_TRUE(c.changed());
    EXPECT_EQ(CheckedItems(), c.checked);
    // The second choice separates toggles from plain choices: wireframe goes from 0 to 1 and back
    // to the starting marks, while NTSC stays at 2 and keeps its mark.
    OnCommand(c.command);
    EXPECT_EQ(CheckedItems(), c.toggle ? atStart : c.checked);
  }
}

TEST_F(MenuTest, ACableTypeFromTheSettingsFileChecksNtsc) {
  // Set directly, with no command run, to show that the marks are worked out from the value.
  g_uCableType = 2;
  EXPECT_TRUE(IsMenuItemChecked(kCommandNtsc));
  EXPECT_FALSE(IsMenuItemChecked(kCommandVga));
}

TEST_F(MenuTest, TheOldRendererGreysAndUnchecksTheZWriteItems) {
  g_bUseZWrite = 1;
  g_bUseAlphaTestZWrite = 1;
  EXPECT_TRUE(IsMenuItemEnabled(kCommandUseZWrite));
  EXPECT_TRUE(IsMenuItemChecked(kCommandUseZWrite));
  // Both settings stay at 1 from here on, so the marks disappear because of the renderer and not
  // because a value changed.
  g_RendererHooks.IsOldGfx = [] { return true; };
  for (uint32_t command : {kCommandUseZWrite, kCommandUseAlphaTestZWrite}) {
    EXPECT_FALSE(IsMenuItemEnabled(command));
    EXPECT_FALSE(IsMenuItemChecked(command));
  }
  EXPECT_TRUE(IsMenuItemEnabled(kCommandWireframe));
}

TEST_F(MenuTest, ResetAsksTheRecompilerOnlyOnceStarted) {
  // The recompiler as its start-up binds it.
  g_pDynarec = &g_Dynarec;
  g_RecompilerLinks = DynarecLinks();
  OnCommand(kCommandReset);
  // The recompiler is bound but g_bStarted is still 0, so the command must leave nothing pending.
  EXPECT_FALSE(IsSh4ResetPending());
  g_bStarted = 1;
  OnCommand(kCommandReset);
  EXPECT_TRUE(IsSh4ResetPending());
}

TEST_F(MenuTest, KeypadKeysChangeTheSpeedWithinItsBoundsOnlyOnceStarted) {
  OnKeyDown(host::kKeyKeypadPlus);
  OnKeyDown(host::kKeyKeypadMinus);
  EXPECT_EQ(g_uSpeedPercent, 100u) << "the keys do nothing before Start";
  g_bStarted = 1;
  OnKeyDown(host::kKeyKeypadPlus);
  EXPECT_EQ(g_uSpeedPercent, 101u);
  OnKeyDown(host::kKeyEscape);
  EXPECT_EQ(g_uSpeedPercent, 101u);
  // One step above the lower bound: the first press reaches 50 and the second is held there. The
  // upper bound is approached in the same way below.
  g_uSpeedPercent = 51;
  OnKeyDown(host::kKeyKeypadMinus);
  EXPECT_EQ(g_uSpeedPercent, 50u);
  OnKeyDown(host::kKeyKeypadMinus);
  EXPECT_EQ(g_uSpeedPercent, 50u);
  g_uSpeedPercent = kMaxSpeedPercent - 1;
  OnKeyDown(host::kKeyKeypadPlus);
  OnKeyDown(host::kKeyKeypadPlus);
  EXPECT_EQ(g_uSpeedPercent, kMaxSpeedPercent);
}

TEST_F(MenuTest, TheDriveListHoldsOnlyCdDrivesAndOkChoosesOne) {
  g_pfnIsCdRomDrive = [](char letter) { return letter == 'd' || letter == 'f' || letter == 'z'; };
  // The second of the three drives that the probe accepts, so FillDriveList returns position 1.
  std::strcpy(g_szDrive, "f:");
  // Opened again and again, the list starts afresh each time.
  for (int opening = 0; opening < 30; ++opening) {
    EXPECT_EQ(FillDriveList(), 1);
    ASSERT_EQ(g_uDriveLetterCount, 3u);
  }
  EXPECT_EQ(std::string(g_uDriveLetters, 3), "dfz");
  // Position 2 is the z drive, a choice that OK would accept, so only the cancel can be what keeps
  // f.
  ChooseDrive(kDialogCancel, 2);
  EXPECT_STREQ(g_szDrive, "f:");
  ChooseDrive(kDialogOk, 3);  // not a listed position
  EXPECT_STREQ(g_szDrive, "f:");
  ChooseDrive(kDialogOk, 2);
  EXPECT_STREQ(g_szDrive, "z:");

  std::strcpy(g_szDrive, "g:");
  EXPECT_EQ(FillDriveList(), -1) << "the configured drive is not a CD drive";
  // A probe that accepts every letter fills the list, which must stop at kMaxDriveLetters.
  g_pfnIsCdRomDrive = [](char) { return true; };
  FillDriveList();
  EXPECT_EQ(g_uDriveLetterCount, kMaxDriveLetters);
  g_pfnIsCdRomDrive = [](char) { return false; };
  EXPECT_EQ(FillDriveList(), -1);
  EXPECT_EQ(g_uDriveLetterCount, 0u);
  // The list is empty here: -1 is the position FillDriveList has just returned, and 0 would be the
  // first letter if there were one. Neither may reach g_szDrive.
  ChooseDrive(kDialogOk, -1);
  ChooseDrive(kDialogOk, 0);
  EXPECT_STREQ(g_szDrive, "g:") << "with no CD drive OK changes nothing";
}

}  // namespace
