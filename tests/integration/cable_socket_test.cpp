// The cable between two processes: the repeater station running in one
// process answers the echo test of another over a socket cable, and the
// cable outlives either end being killed (the other end sees its link go
// down and goes on when a new process takes the far end). Both machines run
// on the real clock, so the two clocks keep step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machinejson.h"

extern char** environ;

namespace {

// One np_cable_end process; a test's end that still runs is killed when the
// test's body leaves, however it leaves.
struct End {
    pid_t pid = -1;
    std::string out;  // its standard output, in a file
    End() = default;
    End(const End&) = delete;
    End& operator=(const End&) = delete;
    ~End() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

class SocketCable : public ::testing::Test {
protected:
    void SetUp() override {
        const char* state = std::getenv("NICPROBE_STATE_DIR");
        dir = std::string(state ? state : "/tmp") + "/cable-" + std::to_string(getpid());
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
        const std::string socket = "socket:" + dir + "/cable";
        // Two fibre boards (their links come up soonest), at other devices
        // so that their station addresses differ.
        write("west", machinejson::machine({{"west", 2, "0xB0", "gm-fibre", {socket}}}));
        write("east", machinejson::machine({{"east", 3, "0xB0", "gm-fibre", {socket}}}));
    }
    void write(const std::string& side, std::string json) {
        json.insert(1, "\"clock\": \"real\", ");
        std::ofstream(dir + "/" + side + ".json") << json;
        ASSERT_EQ(mkdir((dir + "/" + side + "-state").c_str(), 0700), 0);
    }

    // Starts np_cable_end for one side's machine with its own shared-memory
    // names and state directory.
    void spawn(End& e, const std::string& side, const std::string& line, std::vector<std::string> paras = {}) {
        e.out = dir + "/" + side + "-" + std::to_string(++runs) + ".out";
        const std::string device = side == "west" ? "2" : "3";
        std::vector<std::string> args = {NP_CABLE_END, dir + "/" + side + ".json", device, line};
        args.insert(args.end(), paras.begin(), paras.end());
        const char* prefix = std::getenv("NICPROBE_SHM_PREFIX");
        std::vector<std::string> env = {"NICPROBE_SHM_PREFIX=" + std::string(prefix ? prefix : "nicprobe") + "-" + side,
                                        "NICPROBE_STATE_DIR=" + dir + "/" + side + "-state"};
        for (char** v = environ; *v; ++v)
            if (std::strncmp(*v, "NICPROBE_", 9) != 0) env.push_back(*v);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(&a[0]);
        for (auto& v : env) envp.push_back(&v[0]);
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, e.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(posix_spawn(&e.pid, NP_CABLE_END, &files, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&files);
    }

    static std::string output(const End& e) {
        std::ifstream in(e.out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string tail(const End& e) {
        const std::string s = output(e);
        return s.size() > 2000 ? s.substr(s.size() - 2000) : s;
    }
    // Waits until the output holds `text`; false after `seconds`.
    static bool waitOutput(const End& e, const std::string& text, int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (output(e).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // The exit status, or -1 when the process still ran after `seconds`
    // (it is killed then).
    static int waitExit(End& e, int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(e.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(e.pid, SIGKILL);
                waitpid(e.pid, nullptr, 0);
                e.pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        e.pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    static void killHard(End& e) {
        kill(e.pid, SIGKILL);
        waitpid(e.pid, nullptr, 0);
        e.pid = -1;
    }
    static bool running(const End& e) { return e.pid > 0 && waitpid(e.pid, nullptr, WNOHANG) == 0; }

    std::string dir;
    int runs = 0;
};

const std::vector<std::string> kShortRun = {"RepNumPkt=200", "RepPktSize=4096"};

TEST_F(SocketCable, EchoTestOfOneProcessPassesAgainstTheRepeaterStationOfAnother) {
    End repeater, echo;
    spawn(repeater, "west", "Repeater Port A");
    spawn(echo, "east", "test 901", kShortRun);
    ASSERT_EQ(waitExit(echo, 60), 0) << tail(echo);
    EXPECT_NE(output(echo).find("result=0"), std::string::npos) << tail(echo);
    EXPECT_NE(output(echo).find("200 packets received in right order!"), std::string::npos) << tail(echo);
    ASSERT_TRUE(running(repeater)) << tail(repeater);
    kill(repeater.pid, SIGTERM);  // the station runs until cancelled
    ASSERT_EQ(waitExit(repeater, 20), 0) << tail(repeater);
    EXPECT_NE(output(repeater).find("Repeater Port A: 200 received"), std::string::npos) << tail(repeater);
    EXPECT_NE(output(repeater).find("result=-1"), std::string::npos) << tail(repeater);
}

TEST_F(SocketCable, SurvivesEitherEndBeingKilled) {
    End repeater, first, second, third, newRepeater;
    spawn(repeater, "west", "Repeater Port A");
    // The echo side killed in the middle of its run: the station goes on and
    // answers the next process that takes the far end.
    spawn(first, "east", "test 901", {"RepNumPkt=20000000", "RepPktSize=4096"});
    ASSERT_TRUE(waitOutput(first, "Send 20000000", 60)) << tail(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    killHard(first);
    ASSERT_TRUE(running(repeater)) << tail(repeater);
    spawn(second, "east", "test 901", kShortRun);
    ASSERT_EQ(waitExit(second, 60), 0) << tail(second);
    EXPECT_NE(output(second).find("result=0"), std::string::npos) << tail(second);

    // The repeater killed in the middle of a run: the echo test sees its link
    // go down, waits for it, and goes on once a new station takes the far
    // end. What was on the line meanwhile is lost (the new station's link
    // comes up before its queues take frames), so the run may end with 602,
    // but it ends, with most frames back after the kill.
    spawn(third, "east", "test 901", {"RepNumPkt=10000", "RepPktSize=4096"});
    ASSERT_TRUE(waitOutput(third, "Send 10000", 60)) << tail(third);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the run takes a second or more
    killHard(repeater);
    ASSERT_TRUE(waitOutput(third, "Link down Port A", 30)) << tail(third);
    EXPECT_TRUE(running(third));
    spawn(newRepeater, "west", "Repeater Port A");
    ASSERT_EQ(waitExit(third, 60), 0) << tail(third);
    const std::string out = output(third);
    EXPECT_TRUE(out.find("result=0") != std::string::npos || out.find("result=602") != std::string::npos)
        << tail(third);
    const size_t at = out.rfind(" packets received");
    ASSERT_NE(at, std::string::npos) << tail(third);
    const size_t from = out.find_last_not_of("0123456789", at - 1) + 1;
    EXPECT_GT(std::stoul(out.substr(from, at - from)), 5000u) << tail(third);
}

TEST_F(SocketCable, AnEchoTestWithNobodyAtTheFarEndIsCancelled) {
    End echo;
    spawn(echo, "east", "test 901", kShortRun);
    // No process holds the far end: the line has no signal, the test waits
    // for its link until it is cancelled.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(running(echo)) << tail(echo);
    kill(echo.pid, SIGTERM);
    ASSERT_EQ(waitExit(echo, 20), 0) << tail(echo);
    EXPECT_NE(output(echo).find("result="), std::string::npos) << tail(echo);
}

}  // namespace
