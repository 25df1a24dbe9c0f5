/*
 * Installs a plan-window hook and follows its answer into the root corners, read back as x and y
 * maxima at index 0 and minima at index 1.
 */
#include <gtest/gtest.h>

#include "model/shellhooks.h"
#include "tests/model/store_fixture.h"

TEST_F(StoreTest, NewProjectViewIsTheFittedWindowKeptAsTheRootCorners)
{
    new_project();
    std::vector<bool> calls;
    install_plan_window([&](double& xmax, double& ymax, double& xmin, double& ymin, bool initial) {
        calls.push_back(initial);
        if (initial) {
            xmax = 5400;
            ymax = 3960;
            xmin = 600;
            ymin = 440;
        }
        xmin -= 10;  // what fitting to the plan area may do
    });
    init_project_view();
    double x = 0, y = 0;
    get_mem_org(0, x, y);
    EXPECT_EQ(x, 5400);
    EXPECT_EQ(y, 3960);
    get_mem_org(1, x, y);
    EXPECT_EQ(x, 590);
    EXPECT_EQ(y, 440);

    set_plan_window(100, 100, 0, 0);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    // The hook holds calls by reference, so it has to be taken out before that vector goes out of
    // scope.
    install_plan_window(nullptr);
}
