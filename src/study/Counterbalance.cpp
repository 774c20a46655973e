/*
 * Works out single rows of the square when asked and moves a protocol's marked steps by them:
 * StepsForGroup collects their places, turns the group into a row and refills those places in the
 * row's order.
 */
#include "study/Counterbalance.h"

#include <algorithm>

namespace study {

int SquareRows(int n)
{
    if (n <= 1)
        return 1;
    return n % 2 == 0 ? n : 2 * n;
}

std::vector<int> SquareRow(int n, int row)
{
    std::vector<int> order;
    if (n <= 0)
        return order;
    // The first row: 0, 1, n-1, 2, n-2, ...
    std::vector<int> first{0};
    for (int low = 1, high = n - 1; static_cast<int>(first.size()) < n;) {
        first.push_back(low++);
        if (static_cast<int>(first.size()) < n)
            first.push_back(high--);
    }
    // For n = 4 the first row is 0, 1, 3, 2 and row 1 is 1, 2, 0, 3.
    const int shift = row % n;
    for (int condition : first)
        order.push_back((condition + shift) % n);
    if (n % 2 == 1 && row >= n)
        std::reverse(order.begin(), order.end());
    return order;
}

int CounterbalancedCount(const Protocol& protocol)
{
    int count = 0;
    for (const Step& step : protocol.steps)
        count += step.counterbalanced ? 1 : 0;
    return count;
}

std::vector<Step> StepsForGroup(const Protocol& protocol, int group)
{
    std::vector<Step> steps = protocol.steps;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].counterbalanced)
            places.push_back(i);
    const int n = static_cast<int>(places.size());
    if (n < 2)
        return steps;
    const int rows = SquareRows(n);
    // Groups past the last row start over: 3 marked steps have 6 rows, and group 7 takes row 0.
    // The second % keeps the row from being negative for group 0 and below.
    const int row = ((group - 1) % rows + rows) % rows;
    const std::vector<int> order = SquareRow(n, row);
    // Copied from protocol.steps, since steps is being overwritten and may no longer hold the step
    // wanted.
    for (int k = 0; k < n; ++k)
        steps[places[k]] = protocol.steps[places[order[k]]];
    return steps;
}

}  // namespace study
