// Counterbalancing: the order of a protocol's marked steps for each group, by a
// balanced Latin square (Williams' design). Its rows are orders of the conditions
// 0..n-1 in which each condition stands at each place equally often and follows
// each other condition equally often: for even n there are n rows, row r being
// 0, 1, n-1, 2, n-2, ... each plus r (mod n); for odd n those n rows and then each
// of them reversed, 2n in all. Group g (1, 2, ...) takes row (g - 1) mod rows.
#pragma once

#include <vector>

#include "study/Protocol.h"

namespace study {

// How many rows the square of n conditions has (n for even n, 2n for odd; 1 for n <= 1).
int SquareRows(int n);
// Row row (0-based, below SquareRows(n)) of the square of n conditions.
std::vector<int> SquareRow(int n, int row);

// How many of the protocol's steps are marked for counterbalancing.
int CounterbalancedCount(const Protocol& protocol);
// The protocol's steps in the order of group (1 and up): the marked steps keep the
// places they have in the file between them, and which of them stands in each
// follows the group's row of the square; the others stay where they are.
std::vector<Step> StepsForGroup(const Protocol& protocol, int group);

}  // namespace study
