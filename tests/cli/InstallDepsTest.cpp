// The package installer run as a user: without a sudo that works unasked it installs nothing and
// says once, plainly, what to run as root and how much it adds; with one it installs. id, sudo,
// dpkg-query, apt-get and apt-cache are stand-ins on PATH (apt-get notes each call it gets).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;

class InstallDeps : public TempDirTest {
protected:
    InstallDeps() : TempDirTest("deps") {}
    void stub(const std::string& tool, const std::string& body) { writeStub(dir + "/bin/" + tool, body); }
    // A user's machine where libgtest-dev alone is missing; apt would add it and one dependency.
    RunResult run(const std::string& sudo) {
        std::filesystem::create_directories(dir + "/bin");
        stub("id", "echo 1000\n");
        stub("sudo", sudo);
        stub("dpkg-query", "case \"$*\" in *libgtest-dev*) exit 1 ;; esac\necho 'install ok installed'\n");
        stub("apt-get", "echo \"$*\" >> " + shellQuote(dir + "/apt-get.calls") +
                            "\ncase \"$1\" in -s) echo 'Inst libgtest-dev (1.12.1-0.2 Debian:12)'; "
                            "echo 'Inst googletest (1.12.1-0.2 Debian:12)' ;; esac\n");
        stub("apt-cache", "shift 2\nfor p in \"$@\"; do echo \"Package: $p\"; echo 'Installed-Size: 3000'; done\n");
        return runShell("PATH=" + shellQuote(dir + "/bin") + ":\"$PATH\" " +
                            shellQuote(std::string(ZORVANE_SOURCE_DIR) + "/scripts/install-deps") + " --test",
                        dir);
    }
    std::string aptCalls() { return readFile(dir + "/apt-get.calls"); }
};

TEST_F(InstallDeps, WithoutRootItSaysOnceWhatToRunAndInstallsNothing) {
    const RunResult r = run("exit 1\n");  // sudo asks for a password: -n fails
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "") << "nothing said to be installing";
    const std::string command = "apt-get update && apt-get install -y libgtest-dev\n";
    EXPECT_EQ(r.err, "install-deps: make test needs Debian packages that are not installed: libgtest-dev\n"
                     "  (2 packages, about 6 MB installed)\n"
                     "As root (for example with sudo), run:\n"
                     "  " + command +
                     "or, for what every make target needs at once:\n"
                     "  " + std::string(ZORVANE_SOURCE_DIR) + "/scripts/install-deps --test --bench --fuzz --assets --web\n");
    EXPECT_EQ(aptCalls(), "-s install libgtest-dev\n") << "only a simulation, for the size";
}

TEST_F(InstallDeps, ASudoThatNeedsNoPasswordInstalls) {
    const RunResult r = run("[ \"$1\" = -n ] && shift; exec \"$@\"\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "install-deps: installing for make test: libgtest-dev (2 packages, about 6 MB installed)\n");
    EXPECT_EQ(aptCalls(), "-s install libgtest-dev\nupdate -qq\ninstall -y -qq libgtest-dev\n");
}

}  // namespace
