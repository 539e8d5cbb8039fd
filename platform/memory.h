#pragma once
#include <cstddef>

namespace platform {

// Asks the system to back the heap with large pages from here on (where it offers them only on
// request). A job holds every record of the list as many small strings; on 4 KB pages much of its
// time goes to the first touch of that memory. Called once at start-up, before the job allocates.
// heapBytes is how much of the heap gets large pages; growth beyond it gets ordinary pages.
void useLargePagesForHeap(std::size_t heapBytes);

} // namespace platform
