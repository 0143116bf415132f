/*
 * Sets up the heap first, then hands control to RunPerennia.
 */
#include "ProgramEntry.h"

#include <HeapSetup.h>

int main(int argc, char **argv)
{
    perennia::PrepareHeapForLargeData();
    return perennia::RunPerennia(argc, argv);
}
