// The main window as a person uses it, on a private X server: the menu bar
// over the splash picture, options chosen in the menus, the help file and the
// About box handed to the desktop's opener, Start, and Exit, after which the
// settings file holds the choices.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWait = 60.0;  // seconds: a sanitizer build on a loaded machine is slow
constexpr const char* kTitle = "Velorund Alpha v0.2a";
constexpr const char* kOldGfxTitle = "Velorund Alpha v0.2a Old Gfx";

// Places in the window (client coordinates) as the GUI lays them out.
struct Point {
  int x;
  int y;
};
constexpr Point kRunMenu{20, 9};
constexpr Point kOptionsMenu{70, 9};
constexpr Point kHelpMenu{125, 9};
constexpr int kFirstItemY = 34;  // the first item of a menu; items are 17 pixels apart
constexpr int kItemStep = 17;
constexpr int kSubmenuX = 230;   // inside a submenu of Options
constexpr Point kAboutTitle{200, 126};
constexpr Point kAboutWebPage{206, 364};
constexpr Point kAboutOk{257, 364};
constexpr Point kSplashHub{380, 280};  // the bright hub of the splash disc
constexpr Point kBelowMenus{60, 60};   // black unless a menu is open over it

Point Item(Point menu, int index) { return {menu.x + 10, kFirstItemY + index * kItemStep}; }
Point SubItem(int parentIndex, int index) {
  return {kSubmenuX, kFirstItemY + (parentIndex + index) * kItemStep};
}

std::string Text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    const fs::path bin = fs::path(VELORUND_BINARY_DIR) / "bin";
    fs::copy_file(bin / "velorund", dir_.Path() / "velorund");
    fs::copy_file(bin / "velorund_oldgfx", dir_.Path() / "velorund_oldgfx");
    fs::copy_file(bin / "libcd_rom.so", dir_.Path() / "libcd_rom.so");
    fs::copy_file(bin / "velorund_manual.html", dir_.Path() / "velorund_manual.html");
    fs::copy_file(fs::path(VELORUND_BINARY_DIR) / "test_plugins" / "good" / "velorund_input.so",
                  dir_.Path() / "velorund_input.so");
    fs::copy_file(fs::path(VELORUND_BINARY_DIR) / "guest" / "boot_signature.bin",
                  dir_.Path() / "prog.bin");
    // The desktop's opener is ours: it notes what it was asked to open.
    fs::create_directories(dir_.Path() / "tools");
    std::ofstream opener(dir_.Path() / "tools" / "xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir_.Path() / "opened.txt").string()
           << "'\n";
    opener.close();
    fs::permissions(dir_.Path() / "tools" / "xdg-open", fs::perms::owner_all);
  }

  void TearDown() override {
    if (child_ > 0) WaitForExit(&child_, 0);
  }

  void Start(const std::vector<std::string>& arguments, const char* program = "velorund",
             const char* title = kTitle) {
    std::vector<std::string> argv = {(dir_.Path() / program).string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const char* path = std::getenv("PATH");
    child_ = x_.StartProgram(argv, Log(),
                             {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1"},
                              {"PATH", (dir_.Path() / "tools").string() + ":" + (path ? path : "")}});
    window_ = x_.WaitForWindow(title, kWait);
    ASSERT_NE(window_, 0u) << Text(Log());
    ASSERT_TRUE(x_.WindowPosition(window_, &left_, &top_));
  }

  std::string Log() const { return (dir_.Path() / "stderr.txt").string(); }

  Screenshot Shot() { return x_.TakeScreenshot((dir_.Path() / "shot").string()); }

  // Brightness of a pixel of the window.
  static uint32_t Brightness(const Screenshot& shot, int left, int top, Point p) {
    return shot.Red(left + p.x, top + p.y) + shot.Green(left + p.x, top + p.y) +
           shot.Blue(left + p.x, top + p.y);
  }
  uint32_t Brightness(const Screenshot& shot, Point p) const {
    return Brightness(shot, left_, top_, p);
  }

  // Takes screenshots until `seen` holds for one; false after kWait seconds.
  bool WaitForScreen(const std::function<bool(const Screenshot&)>& seen) {
    return x_.WaitForScreenshot((dir_.Path() / "shot").string(), kWait, seen);
  }

  bool WaitForFileText(const char* text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Text(dir_.Path() / "opened.txt").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  bool MenuOpen(const Screenshot& shot, Point where) const { return Brightness(shot, where) > 0; }

  // Opens a menu of the bar and waits until it shows.
  void OpenMenu(Point menu) {
    x_.Click(window_, menu.x, menu.y);
    ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) {
      return MenuOpen(s, {menu.x + 10, kFirstItemY + 4});
    })) << "the menu did not open";
  }

  // Run > Start, then the box it brings up; 0 when none came.
  unsigned long StartMachineUntilBox(const char* title) {
    OpenMenu(kRunMenu);
    x_.Click(window_, Item(kRunMenu, 0).x, Item(kRunMenu, 0).y);
    return x_.WaitForWindow(title, kWait);
  }

  // Chooses an item and waits until the menus have closed.
  void Choose(Point item) {
    x_.Click(window_, item.x, item.y);
    ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) { return !MenuOpen(s, kBelowMenus); }))
        << "the menu stayed open";
  }

  // Options > a submenu, open; the item waited for.
  void OpenSubmenu(int parentIndex, int index) {
    OpenMenu(kOptionsMenu);
    const Point parent = Item(kOptionsMenu, parentIndex);
    x_.MoveMouse(window_, parent.x, parent.y);
    const Point item = SubItem(parentIndex, index);
    ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) { return MenuOpen(s, item); }))
        << "the submenu did not open";
  }

  // Options > a submenu > an item of it.
  void ChooseInSubmenu(int parentIndex, int index) {
    OpenSubmenu(parentIndex, index);
    Choose(SubItem(parentIndex, index));
  }

  XSession x_;
  TempWorkingDir dir_;
  pid_t child_ = -1;
  unsigned long window_ = 0;
  int left_ = 0;
  int top_ = 0;
};

TEST_F(WindowTest, APersonChoosesOptionsOpensHelpStartsAndExits) {
  Start({"-file", "prog.bin"});

  // The menu bar across the top, its titles in light text, the splash below.
  ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) {
    int bar = 0;
    int text = 0;
    for (int x = 0; x < 640; ++x) {
      const uint32_t b = Brightness(s, {x, 15});
      if (b > 60 && b < 200) ++bar;
      for (int y = 3; y < 16; ++y) text += x < 150 && Brightness(s, {x, y}) > 500;
    }
    return bar > 600 && text > 20 && Brightness(s, kSplashHub) > 500 &&
           Brightness(s, kBelowMenus) == 0;
  })) << "no menu bar over the splash picture";

  // Options > Cable Type > NTSC and Options > Configure Video > Use ZWrite.
  ChooseInSubmenu(3, 1);
  ChooseInSubmenu(1, 0);

  // Help > Contents... hands the manual beside the program to the opener.
  OpenMenu(kHelpMenu);
  Choose(Item(kHelpMenu, 0));
  EXPECT_TRUE(WaitForFileText("/velorund_manual.html\n")) << Text(dir_.Path() / "opened.txt");

  // Help > About ...: its web-page button keeps the box open, OK closes it.
  OpenMenu(kHelpMenu);
  x_.Click(window_, Item(kHelpMenu, 1).x, Item(kHelpMenu, 1).y);
  auto aboutShown = [&](const Screenshot& s) {
    return s.Blue(left_ + kAboutTitle.x, top_ + kAboutTitle.y) > 100 &&
           s.Red(left_ + kAboutTitle.x, top_ + kAboutTitle.y) < 80;
  };
  ASSERT_TRUE(WaitForScreen(aboutShown)) << "no About box";
  x_.Click(window_, kAboutWebPage.x, kAboutWebPage.y);
  EXPECT_TRUE(WaitForFileText("https://")) << Text(dir_.Path() / "opened.txt");
  ASSERT_TRUE(WaitForScreen(aboutShown)) << "the web-page button closed the box";
  x_.Click(window_, kAboutOk.x, kAboutOk.y);
  ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) { return !aboutShown(s); }));

  // Run > Start: the machine replaces the splash picture.
  OpenMenu(kRunMenu);
  Choose(Item(kRunMenu, 0));
  EXPECT_TRUE(WaitForScreen([&](const Screenshot& s) { return Brightness(s, kSplashHub) == 0; }))
      << "the splash picture stayed after Start";

  // Run > Exit ends the program, which keeps the choices.
  OpenMenu(kRunMenu);
  x_.Click(window_, Item(kRunMenu, 3).x, Item(kRunMenu, 3).y);
  EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Text(Log());
  const std::vector<unsigned char> settings = {1, 0, 0, 0, 'g', 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(ReadFileBytes(dir_.Path() / "velorund.cfg"), settings);
}

// A failed Run > Start ends the program with its message, and the choices
// made in the menus since it started are in the settings file; the box is
// closed as a person would, or by SIGTERM, which closes it as OK does.
TEST_F(WindowTest, AFailedStartKeepsTheMenuChoices) {
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGTERM" : "closed");
    Start({"-file", "missing.bin"});
    ChooseInSubmenu(3, 1);  // Options > Cable Type > NTSC
    const unsigned long box = StartMachineUntilBox("ERROR");
    ASSERT_NE(box, 0u) << Text(Log());
    if (bySignal) {
      kill(child_, SIGTERM);
    } else {
      x_.CloseWindow(box);
    }
    EXPECT_EQ(WaitForExit(&child_, kWait), 255) << Text(Log());
    EXPECT_NE(Text(Log()).find("ERROR: can't open missing.bin: No such file or directory\n"), std::string::npos) << Text(Log());
    const std::vector<unsigned char> settings = {1, 0, 0, 0, 'g', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ReadFileBytes(dir_.Path() / "velorund.cfg"), settings);
  }
}

// A guest that starts sort DMA in a loop shows its box once: closed as a
// person closes it, no other follows, and Run > Exit ends the program, which
// prints how often the guest did it again; SIGTERM with the box up ends it too.
TEST_F(WindowTest, AGuestStartingSortDmaInALoopShowsOneBoxAndRunExitEnds) {
  fs::copy_file(fs::path(VELORUND_BINARY_DIR) / "guest" / "sort_dma_loop.bin", dir_.Path() / "dma.bin");
  // The box closed as a person would, then Run > Exit; or SIGTERM while the
  // box is up, which closes it and ends the program.
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGTERM" : "Run > Exit");
    fs::remove(Log());
    Start({"-file", "dma.bin"});
    const unsigned long box = StartMachineUntilBox("sort dma");
    ASSERT_NE(box, 0u) << Text(Log());
    if (bySignal) {
      kill(child_, SIGTERM);
      EXPECT_EQ(WaitForExit(&child_, 5.0), 0) << Text(Log());
    } else {
      ASSERT_TRUE(x_.CloseBox(box, kWait)) << "the box stayed";
      const unsigned long again = x_.WaitForWindow("sort dma", 3.0);
      EXPECT_TRUE(again == 0 || again == box) << "another box came";
      OpenMenu(kRunMenu);
      x_.Click(window_, Item(kRunMenu, 3).x, Item(kRunMenu, 3).y);
      EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Text(Log());
    }
    const std::string log = Text(Log());
    const size_t shown = log.find("sort dma: ormild\n");
    ASSERT_NE(shown, std::string::npos) << log;
    EXPECT_EQ(log.find("sort dma: ormild", shown + 1), std::string::npos) << "shown twice: " << log;
    const size_t counted = log.find("\nsort dma: ");
    ASSERT_NE(counted, std::string::npos) << log;
    EXPECT_NE(log.find(" more times\n", counted), std::string::npos) << log;
  }
}

// A program that stops says so once per boot, in a box naming where: the box
// closed, the window stays and no other box comes while the machine stays
// stopped; Run > Reset boots the program again, whose stop is said again, and
// Run > Exit ends the program as usual. A guest that resets itself three
// times (tests/guest/reset_three_times.S), each time leaving the old boot by
// a stop, says only the stop of its fourth boot.
TEST_F(WindowTest, AStoppedMachineSaysSoOncePerBoot) {
  struct Case {
    const char* program;
    const char* title;
    std::vector<unsigned char> guest;
    const char* line;
  };
  const Case cases[] = {
      // nop; then 0xFFFD, which no form matches
      {"velorund", kTitle, {0x09, 0x00, 0xFD, 0xFF},
       "machine stopped: no SH-4 instruction at 0x8C010002 (0xFFFD)\n"},
      // rts to the initial PR, where the boot ROM's stand-in has nothing
      {"velorund_oldgfx", kOldGfxTitle, {0x0B, 0x00, 0x09, 0x00},
       "machine stopped: program ended: returned to the boot ROM\n"},
      {"velorund", kTitle, ReadFileBytes(fs::path(VELORUND_BINARY_DIR) / "guest" / "reset_three_times.bin"),
       "machine stopped: program ended: returned to the boot ROM\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.line);
    fs::remove(Log());
    WriteFileBytes(dir_.Path() / "stop.bin", c.guest);
    Start({"-file", "stop.bin"}, c.program, c.title);
    const unsigned long box = StartMachineUntilBox("machine stopped");
    ASSERT_NE(box, 0u) << Text(Log());
    ASSERT_TRUE(x_.CloseBox(box, kWait)) << "the box stayed";
    const unsigned long again = x_.WaitForWindow("machine stopped", 3.0);
    EXPECT_TRUE(again == 0 || again == box) << "another box came";
    // Run > Reset; its box may come up over the closing menu.
    OpenMenu(kRunMenu);
    x_.Click(window_, Item(kRunMenu, 2).x, Item(kRunMenu, 2).y);
    const unsigned long second = x_.WaitForWindow("machine stopped", kWait);
    ASSERT_NE(second, 0u) << "the boot after Reset did not say its stop\n" << Text(Log());
    ASSERT_TRUE(x_.CloseBox(second, kWait)) << "the box stayed";
    OpenMenu(kRunMenu);
    x_.Click(window_, Item(kRunMenu, 3).x, Item(kRunMenu, 3).y);
    EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Text(Log());
    const std::string log = Text(Log());
    const size_t first = log.find(c.line);
    ASSERT_NE(first, std::string::npos) << log;
    const size_t next = log.find(c.line, first + 1);
    EXPECT_NE(next, std::string::npos) << "said once: " << log;
    if (next != std::string::npos) {
      EXPECT_EQ(log.find(c.line, next + 1), std::string::npos) << "said thrice: " << log;
    }
    EXPECT_EQ(log.find("\nmachine stopped: 1 more time"), std::string::npos) << log;
  }
}

// A reset whose program has gone since Start says why in its ERROR box, and
// only there: no "machine stopped" box follows for the reset vector where
// the CPU then waits.
TEST_F(WindowTest, AResetWhoseProgramIsGoneSaysWhyInOneBox) {
  WriteFileBytes(dir_.Path() / "spin.bin", {0xFE, 0xAF, 0x09, 0x00});  // bra to itself; nop
  Start({"-file", "spin.bin"});
  OpenMenu(kRunMenu);
  Choose(Item(kRunMenu, 0));
  ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) { return Brightness(s, kSplashHub) == 0; }))
      << "the machine did not start";
  fs::remove(dir_.Path() / "spin.bin");
  OpenMenu(kRunMenu);
  x_.Click(window_, Item(kRunMenu, 2).x, Item(kRunMenu, 2).y);
  const unsigned long box = x_.WaitForWindow("ERROR", kWait);
  ASSERT_NE(box, 0u) << Text(Log());
  ASSERT_TRUE(x_.CloseBox(box, kWait)) << "the box stayed";
  EXPECT_EQ(x_.WaitForWindow("machine stopped", 3.0), 0u) << "a second box came\n" << Text(Log());
  OpenMenu(kRunMenu);
  x_.Click(window_, Item(kRunMenu, 3).x, Item(kRunMenu, 3).y);
  EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Text(Log());
  const std::string log = Text(Log());
  EXPECT_NE(log.find("ERROR: can't open spin.bin: No such file or directory\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("machine stopped"), std::string::npos) << log;
}

// A guest that jumps to the last halfword of the address space stops the
// machine there instead of holding the program in its frame: SIGTERM then
// ends the program at once, as it does any other.
TEST_F(WindowTest, AJumpToTheTopOfTheAddressSpaceLeavesTheProgramToItsUser) {
  fs::copy_file(fs::path(VELORUND_BINARY_DIR) / "guest" / "jump_to_last_halfword.bin", dir_.Path() / "top.bin");
  Start({"-file", "top.bin"});
  ASSERT_NE(StartMachineUntilBox("machine stopped"), 0u) << Text(Log());
  kill(child_, SIGTERM);
  EXPECT_EQ(WaitForExit(&child_, 10.0), 0) << Text(Log());
  EXPECT_NE(Text(Log()).find("machine stopped: no SH-4 instruction at 0xFFFFFFFE (0x0000)\n"), std::string::npos)
      << Text(Log());
}

// velorund_oldgfx is found by its own title, and greys both ZWrite items of
// Options > Configure Video, which velorund draws as bright as Wireframe.
TEST_F(WindowTest, TheOldGfxProgramGreysBothZWriteItems) {
  constexpr int kConfigureVideo = 1;
  struct Program {
    const char* name;
    const char* title;
    bool greyed;
  };
  for (const Program& program : {Program{"velorund", kTitle, false}, Program{"velorund_oldgfx", kOldGfxTitle, true}}) {
    SCOPED_TRACE(program.name);
    Start({}, program.name, program.title);
    OpenSubmenu(kConfigureVideo, 2);
    const Screenshot shot = Shot();
    // The brightest text pixel of a submenu item's row.
    const auto text = [&](int index) {
      const Point item = SubItem(kConfigureVideo, index);
      uint32_t brightest = 0;
      for (int y = item.y - 6; y <= item.y + 6; ++y)
        for (int x = item.x - 5; x <= item.x + 140; ++x) brightest = std::max(brightest, Brightness(shot, {x, y}));
      return brightest;
    };
    const uint32_t wireframe = text(2);
    ASSERT_GT(wireframe, 400u) << "no item text";
    for (int zwrite : {0, 1}) {
      SCOPED_TRACE(zwrite);
      if (program.greyed) {
        EXPECT_LT(text(zwrite) * 4, wireframe * 3) << "drawn as bright as an enabled item";
      } else {
        EXPECT_GT(text(zwrite) * 10, wireframe * 9);
      }
    }
    x_.PressKey("Escape");
    kill(child_, SIGTERM);
    EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Text(Log());
  }
}

// Escape closes an open menu; SIGTERM and SIGINT close the window as its
// close box does, the settings written.
TEST_F(WindowTest, EscapeClosesAMenuAndSignalsCloseTheWindow) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::remove(dir_.Path() / "velorund.cfg");
    Start({});
    OpenMenu(kOptionsMenu);
    // A key sent while a loaded X server still settles the new window's focus
    // can be lost; a person would press again. Only Escape closes it here.
    bool closed = false;
    for (int press = 0; press < 3 && !closed; ++press) {
      x_.PressKey("Escape");
      closed = x_.WaitForScreenshot((dir_.Path() / "shot").string(), kWait / 3,
                                    [&](const Screenshot& s) { return !MenuOpen(s, kBelowMenus); });
    }
    EXPECT_TRUE(closed) << "Escape left the menu open";
    kill(child_, signal);
    EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Text(Log());
    EXPECT_TRUE(fs::exists(dir_.Path() / "velorund.cfg"));
  }
}

}  // namespace
