// The main of every test program: googletest's own run, and what ctest cannot learn from it.
//
// A skipped googletest test ends its program with status 0, so ctest counted a program whose checks
// never ran as passed. Here a program of which any test was skipped, and none failed, ends with
// status 77, which ctest (SKIP_RETURN_CODE) reports as skipped; every skipped test is listed with its
// reason on a line of its own ("vv-skipped: Suite.Name: reason") for the test run's summary.
//
// The full test run (scripts/test.sh) installs everything a skip waits for (the shared drawings,
// the oracles, the fonts, the print system, Wine) and sets VV_NO_SKIPS=1: there a skip is a failure.
//
// A program that runs no test at all (a --gtest_filter that matches nothing) fails: an entry that
// checks nothing must not read as a pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSkipExit = 77;

struct Skipped {
  std::string name;
  std::string reason;
};

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text.empty() ? "no reason given" : text;
}

std::vector<Skipped> SkippedTests(const testing::UnitTest& unit) {
  std::vector<Skipped> out;
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const testing::TestSuite* suite = unit.GetTestSuite(s);
    for (int t = 0; t < suite->total_test_count(); ++t) {
      const testing::TestInfo* info = suite->GetTestInfo(t);
      const testing::TestResult* result = info->result();
      if (!info->should_run() || !result->Skipped()) continue;
      std::string reason;
      for (int p = 0; p < result->total_part_count(); ++p) {
        const testing::TestPartResult& part = result->GetTestPartResult(p);
        if (part.skipped()) reason += part.message();
      }
      out.push_back({std::string(suite->name()) + "." + info->name(), OneLine(reason)});
    }
  }
  return out;
}

bool SkipsAreFailures() {
  const char* v = std::getenv("VV_NO_SKIPS");
  return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();

  if (unit.test_to_run_count() == 0) {
    std::printf("vv-no-tests: %s selects no test (filter \"%s\"); a run that checks nothing fails\n",
                argc > 0 ? argv[0] : "this program", testing::GTEST_FLAG(filter).c_str());
    return 1;
  }

  std::vector<Skipped> skipped = SkippedTests(unit);
  for (const Skipped& s : skipped) std::printf("vv-skipped: %s: %s\n", s.name.c_str(), s.reason.c_str());
  std::fflush(stdout);
  if (rc != 0) return rc;
  if (skipped.empty()) return 0;
  if (SkipsAreFailures()) {
    std::printf("vv-skips-fail: %zu test(s) skipped where VV_NO_SKIPS is set: the full test run "
                "installs what they wait for, so a skip there is a fault of the set-up or the test\n",
                skipped.size());
    return 1;
  }
  return kSkipExit;
}
