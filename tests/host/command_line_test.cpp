// The ducol command: exit status and messages of check and solve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/host/host_test_support.h"

namespace ducol::test {
namespace {

struct CommandRun {
    int status = -1;
    std::string out, err;
};

// A scratch folder of this process.
std::filesystem::path scratch(const std::string& name) {
    // The process ID keeps concurrent test processes apart, and the name keeps uses within one
    // process apart; for example, process 4242 and "run" give the folder ducol_cli_4242_run in the
    // system temp directory.
    return std::filesystem::temp_directory_path() / ("ducol_cli_" + std::to_string(::getpid()) + "_" + name);
}

// Runs the command through the shell with the given arguments, sending stdout and stderr to two
// files in a scratch folder, then reads both files back. Calls run one after another: each call
// reuses the same "run" folder and deletes it before returning.
CommandRun run(const std::string& args) {
    const auto dir = scratch("run");
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "out").string(), err = (dir / "err").string();
    const int raw = std::system((std::string(DUCOL_CLI) + " " + args + " >" + out + " 2>" + err).c_str());
    CommandRun r;
    // std::system returns a wait status, not the exit code. WEXITSTATUS pulls out the code's low
    // byte. Any abnormal end, such as a signal, becomes -1, which no test expects, so a crash
    // fails its status check.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = file_text(out);
    r.err = file_text(err);
    // The captured files are already read into r, so the folder can go and the next call starts
    // empty.
    std::filesystem::remove_all(dir);
    return r;
}

TEST(CommandLine, CheckAcceptsEveryShippedCase) {
    // Walks the examples tree recursively and checks only .json files. Each one must exit 0 and
    // print "valid" on stdout; an examples tree with no .json files passes with nothing checked.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(examples_dir())) {
        if (entry.path().extension() != ".json") continue;
        const CommandRun r = run("check " + entry.path().string());
        EXPECT_EQ(r.status, 0) << entry.path() << "\n" << r.err;
        EXPECT_NE(r.out.find("valid"), std::string::npos);
    }
}

TEST(CommandLine, BadCaseExitsWithStatus2NamingTheField) {
    const auto file = scratch("bad_case.json");
    {
        std::ofstream f(file);
        // The section has 3 stages but the feed names stage 4, which check must report under the
        // path feeds[0].stage.
        f << R"({"components": ["C3"], "sections": [{"stages": 3, "top_pressure": 1e6}],
                 "feeds": [{"stage": 4, "flow": 1, "composition": [1], "temperature": 300}],
                 "specifications": [{"type": "reflux_ratio", "value": 1},
                                    {"type": "bottoms_rate", "value": 1}]})";
    }
    const CommandRun check = run("check " + file.string());
    EXPECT_EQ(check.status, 2);
    EXPECT_NE(check.err.find("feeds[0].stage: stage 4 is outside"), std::string::npos) << check.err;
    // For solve only the status is checked: the same bad input must stop it with 2 as well.
    const CommandRun solve = run("solve " + file.string());
    EXPECT_EQ(solve.status, 2);
    std::filesystem::remove(file);
}

TEST(CommandLine, SolveShowsItsProgressAndWritesEveryOutputOfAConvergedColumn) {
    const auto dir = scratch("solve_out");
    // The files of the converged run go to a scratch folder, removed at the end.
    const CommandRun r = run("solve " + examples_dir() + "/two-product.json --out " + dir.string());
    EXPECT_EQ(r.status, 0) << r.err;
    // The iteration lines come before the list of files written.
    const auto progress = r.out.find("Convergence iterations"), files = r.out.find("results:");
    EXPECT_NE(progress, std::string::npos) << r.out;
    EXPECT_LT(progress, files) << r.out;
    const std::string results = file_text((dir / "two-product.results.json").string());
    EXPECT_NE(results.find("\"converged\""), std::string::npos) << results.substr(0, 400);
    EXPECT_TRUE(std::filesystem::exists(dir / "two-product.diag"));
    EXPECT_NE(file_text((dir / "two-product.rep").string()).find(" STAGE TEMPERATURE"), std::string::npos);
    EXPECT_NE(file_text((dir / "two-product.summary").string()).find("BLOCK RAD_PRO2"), std::string::npos);
    EXPECT_NE(file_text((dir / "two-product.plots").string()).find("TITLE TEMPERATURE C"), std::string::npos);
    // The iteration table's legend under its header, and one closing line.
    const auto header = r.out.find("OL   IL     Err/Tol\n");
    ASSERT_NE(header, std::string::npos) << r.out;
    // The header text ends in its own newline, so find('\n', header) gives that newline. Equality
    // means the legend starts on the very next line, not merely somewhere later.
    EXPECT_EQ(r.out.find("\n         (OL outside iteration, IL its inside iterations", header),
              r.out.find('\n', header)) << r.out;
    // Starting the reverse search at size()-2 skips the final newline, so it lands on the newline
    // before the last line. For "a\nconverged in 5\n" (size 17), rfind('\n', 15) gives 1 and the
    // slice is "converged in 5\n". If there is no newline, npos+1 wraps to 0 and the whole output
    // is taken.
    const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    // rfind(prefix, 0) == 0 is a starts-with test: the search may only match at position 0.
    EXPECT_EQ(last.rfind("converged in ", 0), 0u) << last;
    EXPECT_NE(last.find(" outside and "), std::string::npos) << last;
    EXPECT_NE(last.find(" inside iterations, "), std::string::npos) << last;
    EXPECT_TRUE(std::filesystem::exists(dir / "two-product.profile.csv"));
    // Each written report file must also be named on stdout, not only exist on disk.
    for (const char* f : {"two-product.rep", "two-product.summary", "two-product.plots"})
        EXPECT_NE(r.out.find(f), std::string::npos) << f << " not named in\n" << r.out;
    std::filesystem::remove_all(dir);
}

// A converged column's warnings reach the terminal, not only the results
// file: here the packed beds rated inside the solve set the pressures, so
// the section's efficiency is ignored, and the solve says so.
TEST(CommandLine, AConvergedSolveShowsItsWarnings) {
    const auto dir = scratch("warned");
    std::filesystem::create_directories(dir);
    const auto file = dir / "packed.json";
    {
        std::ifstream in(examples_dir() + "/packed-column-sized.json");
        std::stringstream text;
        text << in.rdbuf();
        std::string c = text.str();
        const std::string internals = "\"internals\": {";
        const auto at = c.find(internals);
        ASSERT_NE(at, std::string::npos);
        // Inserting right after the opening brace makes "rating" the object's first member. The
        // trailing comma relies on the existing members that follow it.
        c.insert(at + internals.size(), "\"rating\": \"inside_solve\", ");
        const std::string bed = "\"name\": \"upper bed\",";
        const auto b = c.find(bed);
        ASSERT_NE(b, std::string::npos);
        // Inserted after the bed's name, whose own trailing comma already separates it from the
        // next member.
        c.insert(b + bed.size(), " \"efficiency\": 0.6,");
        // The temporary stream flushes and closes at the end of this statement, before the command
        // reads the file.
        std::ofstream(file) << c;
    }
    const CommandRun r = run("solve " + file.string() + " --out " + dir.string());
    EXPECT_EQ(r.status, 0) << r.err;
    // Both the "note: " prefix and the warning text must reach stderr even though the exit status
    // is 0.
    EXPECT_NE(r.err.find("note: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("EFFICIENCY FOR SOME STAGES IS IGNORED"), std::string::npos) << r.err;
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, ListsTheDatabankAndSaysItsVersion) {
    const CommandRun list = run("components");
    EXPECT_EQ(list.status, 0) << list.err;
    // Each row: the name and the ID a case may list the component by.
    std::istringstream rows(list.out);
    std::string line;
    bool propane = false, water = false;
    while (std::getline(rows, line)) {
        std::istringstream words(line);
        std::string name, id;
        // Only the first two whitespace-separated words of each row are compared, so any further
        // columns do not matter.
        words >> name >> id;
        propane = propane || (name == "propane" && id == "C3");
        water = water || (name == "water" && id == "H2O");
    }
    EXPECT_TRUE(propane) << list.out;
    EXPECT_TRUE(water) << list.out;
    const CommandRun version = run("--version");
    EXPECT_EQ(version.status, 0);
    // Version output must start with "ducol ".
    EXPECT_EQ(version.out.rfind("ducol ", 0), 0u) << version.out;
}

TEST(CommandLine, AFailedSolveEndsWithTheFailureAndWhatToTry) {
    std::string text = file_text(examples_dir() + "/two-product.json");
    const std::string limit = "\"max_outside_iterations\": 30";
    const auto at = text.find(limit);
    // The ASSERT stops the test if the example no longer holds this exact text, since the
    // replacement would otherwise leave the limit at 30.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, limit.size(), "\"max_outside_iterations\": 1");
    const auto file = scratch("one_iteration.json");
    std::ofstream(file) << text;
    const CommandRun r = run("solve " + file.string() + " --out " + scratch("solve_one_iteration").string());
    // Status 1 marks a solve that ran and did not converge, as against 2 for a case refused as
    // input.
    EXPECT_EQ(r.status, 1);
    const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    EXPECT_EQ(last.rfind("failed after 1 outside iterations", 0), 0u) << r.out;
    EXPECT_NE(last.find("try: raise solver.max_outside_iterations"), std::string::npos) << last;
}

// A failed solve into a folder that holds an earlier converged solve of the
// same case: nothing left there may read as this run's success.
TEST(CommandLine, AFailedSolveLeavesNoOutputOfAnEarlierConvergedOne) {
    namespace fs = std::filesystem;
    // The failed case goes in its own folder but keeps the stem two-product, so its outputs land
    // on the same names in out as the converged run's.
    const auto out = scratch("stale_out"), cases = scratch("stale_case");
    fs::create_directories(cases);
    ASSERT_EQ(run("solve " + examples_dir() + "/two-product.json --out " + out.string()).status, 0);
    // Written by hand so the test sees the same file whether or not the converged run drew
    // pictures.
    std::ofstream(out / "two-product_1.svg") << "<svg/>";   // a picture, with or without gnuplot here
    // The _x suffix does not match the case's picture names, so the failed run must leave it
    // alone.
    std::ofstream(out / "two-product_x.svg") << "<svg/>";   // not one of the case's pictures
    ASSERT_TRUE(fs::exists(out / "two-product.summary"));

    std::string text = file_text(examples_dir() + "/two-product.json");
    const std::string limit = "\"max_outside_iterations\": 30";
    const auto at = text.find(limit);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, limit.size(), "\"max_outside_iterations\": 1");
    std::ofstream(cases / "two-product.json") << text;
    const CommandRun r = run("solve " + (cases / "two-product.json").string() + " --out " + out.string());
    EXPECT_EQ(r.status, 1);

    // The summary, plots and numbered picture of the converged run must all be gone after the
    // failure.
    for (const char* stale : {"two-product.summary", "two-product.plots", "two-product_1.svg"})
        EXPECT_FALSE(fs::exists(out / stale)) << stale;
    EXPECT_TRUE(fs::exists(out / "two-product_x.svg"));
    // The report and results are rewritten rather than deleted: the report states non-convergence
    // and has no stage table, and the results lack "converged".
    const std::string report = file_text((out / "two-product.rep").string());
    EXPECT_NE(report.find(" STATUS: THE COLUMN DID NOT CONVERGE"), std::string::npos) << report;
    EXPECT_NE(report.find(" failed after 1 outside iterations"), std::string::npos) << report;
    EXPECT_EQ(report.find(" STAGE TEMPERATURE"), std::string::npos) << report;
    const std::string results = file_text((out / "two-product.results.json").string());
    EXPECT_EQ(results.find("\"converged\""), std::string::npos) << results.substr(0, 400);
    fs::remove_all(out);
    fs::remove_all(cases);
}

TEST(CommandLine, ACaseTheBlockModelCannotLayOutFailsWithItsReason) {
    // The two-product column with a pass-on from a stage inside its section,
    // which the block model does not lay out.
    std::string text = file_text(examples_dir() + "/two-product.json");
    // The last '}' closes the top-level object, so the text goes in as a new top-level member.
    const auto end = text.rfind('}');
    ASSERT_NE(end, std::string::npos);
    text.insert(end, ", \"attached_streams\": [{\"name\": \"pass\", \"kind\": \"liquid_pass\", "
                     "\"from\": 3, \"to\": 5, \"duty\": 0}]\n");
    const auto file = scratch("refused.json");
    std::ofstream(file) << text;
    const CommandRun r = run("solve " + file.string() + " --out " + scratch("solve_refused").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("attached_streams: \"pass\": a liquid pass-on is drawn from the bottom stage"), std::string::npos) << r.err;
    // check refuses it with the same message.
    const CommandRun checked = run("check " + file.string());
    EXPECT_EQ(checked.status, 2);
    // Identical stderr shows check and solve refuse this case through the same message.
    EXPECT_EQ(checked.err, r.err);
}

}  // namespace
}  // namespace ducol::test
