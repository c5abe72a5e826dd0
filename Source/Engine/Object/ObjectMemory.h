#pragma once
// Where objects live. A server walks hundreds of actors and their components every frame, each touched
// for a few fields: spread over the process heap between their containers' buffers, they cost a cache
// line and an address translation each. Objects are instead laid out one after another in large blocks,
// in the order they are made (an actor's components next to it), on pages the kernel is asked to back
// with huge pages, and a freed object's room is taken again by the next object of its size.
//
// Sizes are rounded up to whole cache lines, so that an object starts on one; objects larger than
// MaxPooledBytes go to the ordinary heap. The blocks are never handed back: the rooms of freed objects
// are kept for new ones of their size.
//
// In the checked build every object goes to the ordinary heap instead: the address checker can only
// catch a use after free, an overrun or a leak in memory it handed out itself.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VORN_OBJECT_MEMORY_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_OBJECT_MEMORY_CHECKED 1
#endif
#endif

namespace FObjectMemory
{
	inline constexpr std::size_t Alignment = 64;
	inline constexpr std::size_t MaxPooledBytes = 16 * 1024;
#ifdef VORN_OBJECT_MEMORY_CHECKED
	inline constexpr bool bPooled = false;
#else
	inline constexpr bool bPooled = true;
#endif

	void* Allocate(std::size_t Bytes);
	// Bytes: as given to Allocate.
	void Free(void* Memory, std::size_t Bytes);
}
