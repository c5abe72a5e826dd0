#pragma once
// Cache fetch hints: asking for memory that will be read soon, so that the read does not wait on it.
// A hint never faults and changes nothing, so a null, stale or freed address costs only the fetch.
#include <cstddef>
#include <cstdint>
#include <utility>

namespace FPrefetch
{
	inline constexpr std::size_t LineBytes = 64;

	inline void Line(const void* Address)
	{
		__builtin_prefetch(Address);
	}

	namespace Private
	{
		// Inlined by force: a call made of fetch hints alone has no effect the compiler must keep, so
		// left out of line it would be dropped whole.
		template <std::size_t... Index> [[gnu::always_inline]] inline void Lines(std::uintptr_t First, std::index_sequence<Index...>)
		{
			(__builtin_prefetch(reinterpret_cast<const void*>(First + Index * LineBytes)), ...);
		}
	}

	// Every cache line that [Begin, Begin + Bytes) meets, one instruction per line: the size is known
	// when compiling, so no loop runs for it.
	template <std::size_t Bytes> [[gnu::always_inline]] inline void Span(const void* Begin)
	{
		static_assert(Bytes > 0);
		const std::uintptr_t First = reinterpret_cast<std::uintptr_t>(Begin);
		Private::Lines(First, std::make_index_sequence<(Bytes + LineBytes - 1) / LineBytes>{});
		// The start need not be aligned, so the span can end in one line more.
		__builtin_prefetch(reinterpret_cast<const void*>(First + Bytes - 1));
	}

	// The whole of one object.
	template <class T> [[gnu::always_inline]] inline void Object(const T* Object)
	{
		Span<sizeof(T)>(Object);
	}
}
