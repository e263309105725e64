// ducol: check and solve column cases from the command line.
//
//   ducol check CASE.json              validate a case without solving it
//   ducol components                   list the databank's components
//   ducol --version                    the program's version
//   ducol solve CASE.json [--out DIR]  solve it, showing its progress, and
//                                      write the diagnostic, report, results,
//                                      results-summary and plot files into DIR
// Both validate a case the same way (host/validation.h): what check accepts,
// solve lays out and solves; what solve refuses before solving, check
// refuses with the same message. check echoes the case in its own units.
// Exit status: 0 success, 1 the solve failed or could not run, 2 a bad case
// file or a case refused before solving.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/engine.h"
#include "engine/thermo/databank.h"
#include "host/case_reader.h"
#include "host/engine_setup.h"
#include "host/feed_state.h"
#include "host/outputs.h"
#include "host/result.h"
#include "host/solve.h"
#include "host/validation.h"

namespace {

using namespace ducol;

constexpr int kExitFailed = 1;
constexpr int kExitBadCase = 2;

// Reads and validates a case, engine set-up included; nullopt after printing why not.
std::optional<host::Case> load(const std::string& file) {
    try {
        host::Case c = host::read_case_file(file);
        host::set_up_engine(c);
        return c;
    } catch (const host::CaseError& e) {
        std::cerr << file << ": error: " << e.what() << "\n";
    } catch (const std::invalid_argument& e) {
        std::cerr << file << ": error: components: " << e.what() << "\n";
    }
    return std::nullopt;
}

void refused(const std::string& file, const std::string& why) {
    std::cerr << file << ": error: " << why << "\n";
}

// What the checks found likely not to hold: the case is still solved.
void warn(const std::string& file, const host::Case& c) {
    std::cout << std::flush;
    try {
        for (const std::string& w : host::check_case(c)) std::cerr << file << ": warning: " << w << "\n";
    } catch (const host::CaseRefused&) {
        // refused cases are told by the caller
    }
}

int check(const std::string& file) {
    const auto c = load(file);
    if (!c) return kExitBadCase;
    // The checks run once, their warnings told once the layout has passed;
    // the checks and the layout flash the same feeds.
    const host::FeedFlashMemo feed_flashes;
    std::vector<std::string> warnings;
    try {
        warnings = host::check_case(*c);
        host::lay_out_case(*c);
    } catch (const host::CaseRefused& e) {
        refused(file, e.what());
        return kExitBadCase;
    }
    std::cout << std::flush;
    for (const std::string& w : warnings) std::cerr << file << ": warning: " << w << "\n";
    std::cout << file << ": valid: " << c->components.size() << " components, "
              << host::total_stages(*c) << " stages in " << c->sections.size() << " section"
              << (c->sections.size() == 1 ? "" : "s") << ", " << c->feeds.size() << " feed"
              << (c->feeds.size() == 1 ? "" : "s") << "\n";
    for (const std::string& line : host::case_echo(*c)) std::cout << "  " << line << "\n";
    return 0;
}

// The databank's components: the name and the ID by which a case may list
// them, with the formula and molar mass.
int components() {
    std::printf("%-24s %-8s %-12s %10s\n", "NAME", "ID", "FORMULA", "kg/kmol");
    for (const engine::thermo::DatabankEntry& e : engine::thermo::databank())
        std::printf("%-24s %-8s %-12s %10.3f\n", e.name, e.id, e.formula, e.molar_mass);
    return 0;
}

int solve(const std::string& file, const std::string& out_dir) {
    const auto c = load(file);
    if (!c) return kExitBadCase;
    namespace fs = std::filesystem;
    const fs::path dir = out_dir.empty() ? fs::path(".") : fs::path(out_dir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::cerr << "ducol: cannot create the output folder " << dir << ": " << ec.message() << "\n";
        return kExitFailed;
    }
    const std::string stem = fs::path(file).stem().string();
    // Nothing an earlier solve of the case left in the folder may outlive
    // this one: a failed solve would leave its report pages, summary and
    // plots looking like this run's.
    host::remove_solve_outputs(dir.string(), stem, std::cerr);
    const host::SolveFiles files{(dir / (stem + ".diag")).string(), (dir / (stem + ".rep")).string()};
    // The report of a column not solved says so, and why.
    const auto unsolved = [&](const std::string& status, const std::vector<std::string>& why) {
        host::write_unconverged_report(*c, files.report, file, status, why);
    };
    // The checks, the solve and the outputs flash the same feeds.
    const host::FeedFlashMemo feed_flashes;
    warn(file, *c);
    // The iteration table's header is followed by its legend.
    const host::SolveOutcome out = host::solve_case(*c, files, [](const std::string& line) {
        std::cout << line << std::endl;
        if (line.find("OL   IL     Err/Tol") != std::string::npos) std::cout << host::kIterationLegend << std::endl;
    });
    if (out.refused) {
        unsolved("THE CASE WAS REFUSED", {out.error});
        refused(file, out.error);
        return kExitBadCase;
    }
    if (!out.ran) {
        unsolved("THE COLUMN WAS NOT SOLVED", {out.error});
        std::cerr << "ducol: " << file << ": " << out.error << "\n";
        return kExitFailed;
    }
    const fs::path results = dir / (stem + ".results.json"), profile = dir / (stem + ".profile.csv");
    host::ColumnResult result = out.result;
    if (result.status != 0) {
        std::vector<std::string> why = result.notes;
        why.push_back(host::closing_line(result));
        unsolved("THE COLUMN DID NOT CONVERGE", why);
    }
    try {
        result.summary = host::summarise(*c, result);
        host::write_results_file(*c, result, results.string());
        host::write_profile_csv(*c, result, host::stage_profiles(*c, result).k, profile.string());
    } catch (const std::exception& e) {
        std::cerr << "ducol: " << e.what() << "\n";
        return kExitFailed;
    }
    std::cout << "diagnostics: " << files.diagnostic << "\nresults: " << results.string()
              << "\nprofile: " << profile.string() << "\n";
    if (result.status == 0) {
        const host::SolvedOutputs o = host::write_solved_outputs(*c, result, dir.string(), stem, std::cerr, file);
        std::cout << "report: " << o.report << "\n";
        if (o.summary_written) std::cout << "results summary: " << o.summary << "\n";
        std::cout << "plots: " << o.plots << "\n";
        for (const std::string& f : o.pictures) std::cout << "  " << f << "\n";
        // A converged column's notes are warnings the engineer must see
        // (a target left out of the solve, a rating input ignored): they
        // go to the terminal as well as into the results and the report.
        for (const std::string& note : result.notes) std::cerr << "note: " << note << "\n";
    } else {
        for (const std::string& note : result.notes) std::cerr << "  " << note << "\n";
    }
    std::cout << host::closing_line(result) << std::endl;
    return result.status == 0 ? 0 : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"ducol: rigorous column calculations from case files"};
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", std::string("ducol ") + DUCOL_VERSION);

    std::string check_file;
    CLI::App* check_cmd = app.add_subcommand("check", "Validate a case file without solving it");
    check_cmd->add_option("case", check_file, "The case file (JSON)")->required();

    std::string solve_file, out_dir;
    CLI::App* solve_cmd = app.add_subcommand("solve", "Solve a case and write its output files");
    solve_cmd->add_option("case", solve_file, "The case file (JSON)")->required();
    solve_cmd->add_option("--out", out_dir, "Folder for the diagnostic, report and results files");

    CLI::App* components_cmd = app.add_subcommand("components", "List the databank's components, their names and IDs");

    CLI11_PARSE(app, argc, argv);
    if (check_cmd->parsed()) return check(check_file);
    if (components_cmd->parsed()) return components();
    if (solve_cmd->parsed()) return solve(solve_file, out_dir);
    std::cerr << app.help();
    return kExitBadCase;
}
