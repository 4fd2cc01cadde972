#include "batch/terminal_password.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace user_export::batch {
namespace {

// While echo is off: the terminal's settings to restore, also when a signal ends the
// program in the middle of the question.
int g_tty = -1;
termios g_saved{};
volatile sig_atomic_t g_echo_off = 0;

void restore_echo() {
    if (g_echo_off) {
        tcsetattr(g_tty, TCSAFLUSH, &g_saved);
        g_echo_off = 0;
    }
}

void restore_and_reraise(int signal_number) {
    restore_echo();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void write_all(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= std::size_t(n);
    }
}

// One line from the terminal, without its line end; none when reading fails or ends
// before a line end.
std::optional<std::string> read_line(int fd) {
    std::string line;
    line.reserve(256);  // no copies of a part of it left behind by growing
    for (;;) {
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            forget_password(line);
            return std::nullopt;
        }
        if (c == '\n' || c == '\r') return line;
        line += c;
    }
}

// Asks on the terminal with echo off, whatever signal ends the program meanwhile; the line
// typed, none when the input ended. `echo_off`: whether echo could be switched off at all.
std::optional<std::string> ask_without_echo(int tty, const termios& settings, const std::string& user, bool& echo_off) {
    g_tty = tty;
    g_saved = settings;
    struct sigaction restore {};
    restore.sa_handler = restore_and_reraise;
    sigemptyset(&restore.sa_mask);
    struct sigaction previous[4];
    const int signals[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int i = 0; i < 4; ++i) sigaction(signals[i], &restore, &previous[i]);

    // Echo goes off before the question shows, so that nothing typed after it is echoed.
    termios silent = settings;
    silent.c_lflag &= ~tcflag_t(ECHO | ECHONL);
    silent.c_lflag |= ICANON;
    if (tcsetattr(tty, TCSAFLUSH, &silent) == 0) {
        g_echo_off = 1;
        echo_off = true;
    }
    std::optional<std::string> line;
    if (echo_off) {
        write_all(tty, "Passwort für " + user + ": ");
        line = read_line(tty);
    }
    restore_echo();
    write_all(tty, "\n");
    for (int i = 0; i < 4; ++i) sigaction(signals[i], &previous[i], nullptr);
    ::close(tty);
    g_tty = -1;
    return line;
}

}  // namespace

void forget_password(std::string& password) {
    volatile char* p = password.data();
    for (std::size_t i = 0; i < password.size(); ++i) p[i] = 0;
    password.clear();
}

PasswordSource obtain_password(const std::string& user) {
    PasswordSource out;
    const char* from_env = std::getenv("USER_EXPORT_PASSWORD");
    if (from_env != nullptr && *from_env != '\0') {
        out.password = from_env;
        return out;
    }
    // A job whose password file came out empty should hear that, not that it is missing.
    const std::string variable = from_env != nullptr ? "USER_EXPORT_PASSWORD ist leer"
                                                     : "USER_EXPORT_PASSWORD ist nicht gesetzt";
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        out.problem = "Kein Passwort: " + variable + ", und es gibt kein Terminal, an dem es abgefragt werden könnte.";
        return out;
    }
    termios settings{};
    const bool is_terminal = tcgetattr(tty, &settings) == 0;
    if (!is_terminal) {
        ::close(tty);
        out.problem = "Kein Passwort: " + variable +
                      ", und das Passwort kann am Terminal nicht verdeckt abgefragt werden.";
        return out;
    }
    bool echo_off = false;
    std::optional<std::string> line = ask_without_echo(tty, settings, user, echo_off);

    if (!echo_off) {
        out.problem = "Kein Passwort: das Terminal lässt sich nicht auf verdeckte Eingabe stellen.";
    } else if (!line) {
        out.problem = "Kein Passwort: die Eingabe am Terminal endete vorzeitig.";
    } else if (line->empty()) {
        out.problem = "Kein Passwort eingegeben.";
    } else {
        out.password = std::move(*line);
    }
    return out;
}

}  // namespace user_export::batch
