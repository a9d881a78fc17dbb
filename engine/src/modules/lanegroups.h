// Tables of lane kernels: the rows of one kernel family for one instruction set, each a kernel
// and the group of voices it takes, and the walk that runs a batch of voices through them.
#pragma once

#include <algorithm>

namespace halcyonx {

// One row of a kernel family's table: the kernel for more than `above` voices left, given at
// most `take` of them. Rows run from the largest group down; the last one has `above` 0.
template <class Kernel>
struct LaneGroup {
    int above;
    int take;
    Kernel kernel;
};

// Runs `count` voices group by group, each group through the first row that takes the voices
// left: run(kernel, first voice, voices in the group).
template <class Kernel, class Run>
inline void ForEachLaneGroup(const LaneGroup<Kernel>* rows, int count, Run&& run) {
    for (int done = 0; done < count;) {
        const int left = count - done;
        const LaneGroup<Kernel>* row = rows;
        while (left <= row->above)
            ++row;
        run(row->kernel, done, std::min(row->take, left));
        done += row->take;
    }
}

// The same for kernels that take the voices' jobs and their count.
template <class Job>
inline void RunLaneGroups(const LaneGroup<void (*)(Job* const*, int)>* rows, Job* const* jobs, int count) {
    ForEachLaneGroup(rows, count, [jobs](auto kernel, int first, int n) { kernel(jobs + first, n); });
}

} // namespace halcyonx
