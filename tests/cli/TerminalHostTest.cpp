// The live status line on a pseudo-terminal whose width changes while the run goes on.
#include "TerminalHost.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TerminalText.h"

namespace {

namespace cli = larkspan::cli;
using larkspan::core::Utf8View;

// Owns both ends of the pair. `slave_` stays null when a step of the constructor fails, so ready()
// must be checked before slave() or Resize() is used.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    termios raw{};
    tcgetattr(slave, &raw);
    // Raw mode switches off output processing, so the master yields the written bytes as they are,
    // with no "\n" turned into "\r\n".
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // Written() reads until nothing is left. On a blocking descriptor its last read would wait, as
    // the slave is still open.
    fcntl(master_, F_SETFL, O_NONBLOCK);
    slave_ = fdopen(slave, "w");
  }
  ~PseudoTerminal() {
    // This also closes the descriptor that fdopen took over.
    if (slave_ != nullptr) std::fclose(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ready() const { return slave_ != nullptr; }
  std::FILE* slave() const { return slave_; }
  void Resize(unsigned short columns) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    ioctl(fileno(slave_), TIOCSWINSZ, &size);
  }
  // What was written since the last call.
  std::string Written() {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(got));
    return text;
  }

 private:
  int master_ = -1;
  std::FILE* slave_ = nullptr;
};

// The widest stretch between carriage returns and line breaks, in columns.
std::size_t WidestStretch(const std::string& written) {
  std::size_t widest = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = written.find_first_of("\r\n", start);
    // At the last stretch `end` is npos, and substr cuts the huge length down to what remains.
    widest = std::max(widest, cli::DisplayColumns(written.substr(start, end - start)));
    if (end == std::string::npos) return widest;
    start = end + 1;
  }
}

TEST(TerminalHostTest, ALineDrawnWideNeverWrapsOnceTheTerminalIsNarrower) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  terminal.Resize(80);
  cli::platform::ConsoleStream messages(terminal.slave());
  const cli::TerminalWords words(larkspan::core::MessageLanguage::English);
  const volatile std::sig_atomic_t stop = 0;
  cli::TerminalHost host([] { return std::optional<std::string>("n"); }, messages, words,
                         {.assumeYes = false, .quiet = false, .liveLine = true}, stop);
  host.SetStatus(Utf8View("正在转换脚本物品"));
  host.SetProgress(2, 2);  // a last script is always drawn
  // ProgressLine lays this out in 53 columns: 16 for the status, 2, a bar of 30, 2, and 3 for
  // "2/2". Reading also empties the terminal, so the next check sees the redraw alone.
  ASSERT_GT(WidestStretch(terminal.Written()), 50u) << "the line took the wide terminal";

  terminal.Resize(40);
  host.SetProgress(3, 3);
  EXPECT_LE(WidestStretch(terminal.Written()), 39u) << "a redraw";
  // The width changes again before each call, so a width remembered from the last drawing would
  // break the limit of one column less than the terminal.
  terminal.Resize(30);
  host.ClearStatusLine();
  EXPECT_LE(WidestStretch(terminal.Written()), 29u) << "the line taken off for a question";
  host.SetStatus(Utf8View("完成"));
  terminal.Resize(20);
  // No progress is set after the new status: the 3/3 expected below is the count kept from the
  // earlier call.
  host.FinishStatusLine();
  const std::string last = terminal.Written();
  EXPECT_LE(WidestStretch(last), 19u) << last;
  EXPECT_NE(last.find("完成 3/3"), std::string::npos) << last;
}

}  // namespace
#endif
