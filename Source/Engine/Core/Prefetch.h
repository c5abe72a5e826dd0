#pragma once
// Cache fetch hints: asking for memory that will be read soon, so that the read does not wait on it.
// A hint never faults and changes nothing, so a null, stale or freed address costs only the fetch.
#include <cstddef>
#include <cstdint>

namespace FPrefetch
{
	inline constexpr std::size_t LineBytes = 64;

	inline void Line(const void* Address)
	{
		__builtin_prefetch(Address);
	}

	// Every cache line that [Begin, Begin + Bytes) meets.
	inline void Range(const void* Begin, std::size_t Bytes)
	{
		const std::uintptr_t First = reinterpret_cast<std::uintptr_t>(Begin) & ~(LineBytes - 1);
		const std::uintptr_t End = reinterpret_cast<std::uintptr_t>(Begin) + Bytes;
		for (std::uintptr_t Address = First; Address < End; Address += LineBytes) __builtin_prefetch(reinterpret_cast<const void*>(Address));
	}

	// The whole of one object.
	template <class T> void Object(const T* Object)
	{
		Range(Object, sizeof(T));
	}
}
