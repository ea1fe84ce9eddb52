#pragma once
// A seam on what Win32 listings report of their entries. The attributes that
// mark a cloud file or an offline file are set by the cloud service's filter
// or by hierarchical storage, which neither a test nor Wine can be; a test
// stands in for them here.

#include <cstddef>
#include <cstdint>

namespace vantrel {

// Returns the attributes to report for the listed entry named name (length
// characters, not terminated), given those the system listed.
using ListedAttributesHook = std::uint32_t (*)(const wchar_t* name, std::size_t length, std::uint32_t listed);

// Replaces the attributes listings report for tests; null restores the system's.
void SetListedAttributesForTesting(ListedAttributesHook hook);

}  // namespace vantrel
