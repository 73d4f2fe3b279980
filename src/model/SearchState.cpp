/*
 * Hashes the same three members that the defaulted equality compares.
 */
#include "model/SearchState.h"

size_t qHash(const DiskFolder& folder, size_t seed)
{
    return qHashMulti(seed, folder.id, folder.url, folder.location);
}
