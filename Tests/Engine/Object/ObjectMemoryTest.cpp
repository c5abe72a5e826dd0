#include "Engine/Object/ObjectMemory.h"
#include "Engine/Core/RandomStream.h"

#include <gtest/gtest.h>

#ifdef VORN_OBJECT_MEMORY_CHECKED
#include <sanitizer/allocator_interface.h>
#endif

#include <cstdint>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

namespace
{
	// What a room holds, written through it on allocation and checked before it is freed: rooms that
	// overlap, or a freed room handed out while still in use, show as a changed pattern.
	unsigned char PatternOf(uintptr_t Address, size_t Offset) { return static_cast<unsigned char>((Address >> 6) * 31 + Offset * 7); }

	void Fill(void* Memory, size_t Bytes)
	{
		unsigned char* Bytes8 = static_cast<unsigned char*>(Memory);
		for (size_t Offset = 0; Offset < Bytes; ++Offset) Bytes8[Offset] = PatternOf(reinterpret_cast<uintptr_t>(Memory), Offset);
	}

	bool StillHolds(const void* Memory, size_t Bytes)
	{
		const unsigned char* Bytes8 = static_cast<const unsigned char*>(Memory);
		for (size_t Offset = 0; Offset < Bytes; ++Offset)
			if (Bytes8[Offset] != PatternOf(reinterpret_cast<uintptr_t>(Memory), Offset)) return false;
		return true;
	}

	// A size from one byte to past the pooled ones, most of them an object's.
	size_t RandomSize(FRandomStream& Random)
	{
		const int32 Kind = Random.RandRange(0, 9);
		if (Kind == 0) return static_cast<size_t>(Random.RandRange(static_cast<int32>(FObjectMemory::MaxPooledBytes) - 64, static_cast<int32>(FObjectMemory::MaxPooledBytes) + 4096));
		if (Kind == 1) return static_cast<size_t>(Random.RandRange(1, 64));
		return static_cast<size_t>(Random.RandRange(65, 5000));
	}
}

// Thousands of random allocations and frees against a model of the live rooms: every room is aligned,
// no two live rooms overlap, and each keeps what was written in it until it is freed.
TEST(ObjectMemoryTest, RandomRoomsStayAlignedApartAndIntact)
{
	FRandomStream Random(20261221);
	std::map<uintptr_t, size_t> Live; // start -> bytes
	auto Free = [&](std::map<uintptr_t, size_t>::iterator It) {
		void* Memory = reinterpret_cast<void*>(It->first);
		ASSERT_TRUE(StillHolds(Memory, It->second)) << "room of " << It->second << " bytes changed while in use";
		FObjectMemory::Free(Memory, It->second);
		Live.erase(It);
	};
	for (int32 Step = 0; Step < 20000; ++Step)
	{
		if (!Live.empty() && Random.RandRange(0, 99) < 45)
		{
			auto It = Live.begin();
			std::advance(It, Random.RandRange(0, static_cast<int32>(Live.size()) - 1));
			Free(It);
			continue;
		}
		const size_t Bytes = RandomSize(Random);
		void* Memory = FObjectMemory::Allocate(Bytes);
		ASSERT_NE(Memory, nullptr);
		const uintptr_t Start = reinterpret_cast<uintptr_t>(Memory);
		ASSERT_EQ(Start % FObjectMemory::Alignment, 0u) << Bytes << " bytes";
		const auto After = Live.lower_bound(Start);
		if (After != Live.end())
		{
			ASSERT_LE(Start + Bytes, After->first) << "overlaps the room after it";
		}
		if (After != Live.begin())
		{
			ASSERT_LE(std::prev(After)->first + std::prev(After)->second, Start) << "overlaps the room before it";
		}
		Fill(Memory, Bytes);
		Live.emplace(Start, Bytes);
	}
	while (!Live.empty()) Free(Live.begin());
	FObjectMemory::Free(nullptr, 64);
}

// Objects made one after another lie one after another, and the rooms of freed objects are what the next
// objects of their sizes take, so that making and destroying units does not grow the memory.
TEST(ObjectMemoryTest, FreshRoomsFollowEachOtherAndFreedRoomsAreTakenAgain)
{
	if (!FObjectMemory::bPooled) GTEST_SKIP() << "the checked build keeps objects on the ordinary heap";
	// Sizes of their own, so that no room freed before this test is handed out.
	constexpr size_t Sizes[] = {FObjectMemory::MaxPooledBytes - 3 * 64 - 5, FObjectMemory::MaxPooledBytes - 5 * 64 - 1};
	std::vector<void*> Rooms;
	for (int32 Round = 0; Round < 8; ++Round)
		for (const size_t Bytes : Sizes) Rooms.push_back(FObjectMemory::Allocate(Bytes));
	// Each room right after the one before, but where one opened a new block.
	int32 Adjacent = 0;
	for (size_t Index = 1; Index < Rooms.size(); ++Index)
	{
		const size_t Rounded = (Sizes[(Index - 1) % 2] + FObjectMemory::Alignment - 1) / FObjectMemory::Alignment * FObjectMemory::Alignment;
		Adjacent += static_cast<char*>(Rooms[Index - 1]) + Rounded == Rooms[Index];
	}
	EXPECT_GE(Adjacent, static_cast<int32>(Rooms.size()) - 2);

	for (size_t Index = 0; Index < Rooms.size(); ++Index) FObjectMemory::Free(Rooms[Index], Sizes[Index % 2]);
	std::vector<void*> Again;
	for (int32 Round = 0; Round < 8; ++Round)
		for (const size_t Bytes : Sizes) Again.push_back(FObjectMemory::Allocate(Bytes));
	for (size_t Index = 0; Index < Again.size(); ++Index)
	{
		bool bFreedRoomOfItsSize = false;
		for (size_t Old = Index % 2; Old < Rooms.size(); Old += 2) bFreedRoomOfItsSize = bFreedRoomOfItsSize || Rooms[Old] == Again[Index];
		EXPECT_TRUE(bFreedRoomOfItsSize) << "room " << Index << " is new";
	}
	for (size_t Index = 0; Index < Again.size(); ++Index) FObjectMemory::Free(Again[Index], Sizes[Index % 2]);
}

// In the checked build every room, small or large, comes from the address checker's own heap, so that a
// use of a destroyed object, an overrun or a leak is still caught there.
TEST(ObjectMemoryTest, CheckedBuildTakesRoomsFromTheCheckedHeap)
{
#ifdef VORN_OBJECT_MEMORY_CHECKED
	for (const size_t Bytes : {size_t(1), size_t(64), size_t(700), FObjectMemory::MaxPooledBytes, FObjectMemory::MaxPooledBytes + 1})
	{
		void* Memory = FObjectMemory::Allocate(Bytes);
		EXPECT_EQ(__sanitizer_get_ownership(Memory), 1) << Bytes << " bytes";
		EXPECT_EQ(reinterpret_cast<uintptr_t>(Memory) % FObjectMemory::Alignment, 0u) << Bytes << " bytes";
		FObjectMemory::Free(Memory, Bytes);
	}
#else
	GTEST_SKIP() << "only the checked build keeps objects on the ordinary heap";
#endif
}

// Threads making and freeing rooms at once never share one.
TEST(ObjectMemoryTest, ThreadsNeverShareARoom)
{
	constexpr int32 NumThreads = 4;
	std::vector<int32> Failures(NumThreads, 0);
	std::vector<std::thread> Threads;
	for (int32 Thread = 0; Thread < NumThreads; ++Thread)
		Threads.emplace_back([Thread, &Failures] {
			FRandomStream Random(100 + Thread);
			std::vector<std::pair<void*, size_t>> Mine;
			for (int32 Step = 0; Step < 5000; ++Step)
			{
				if (!Mine.empty() && Random.RandRange(0, 1) == 0)
				{
					const size_t Pick = static_cast<size_t>(Random.RandRange(0, static_cast<int32>(Mine.size()) - 1));
					Failures[static_cast<size_t>(Thread)] += !StillHolds(Mine[Pick].first, Mine[Pick].second);
					FObjectMemory::Free(Mine[Pick].first, Mine[Pick].second);
					Mine[Pick] = Mine.back();
					Mine.pop_back();
					continue;
				}
				const size_t Bytes = static_cast<size_t>(Random.RandRange(1, 2048));
				void* Memory = FObjectMemory::Allocate(Bytes);
				Fill(Memory, Bytes);
				Mine.emplace_back(Memory, Bytes);
			}
			for (const auto& [Memory, Bytes] : Mine)
			{
				Failures[static_cast<size_t>(Thread)] += !StillHolds(Memory, Bytes);
				FObjectMemory::Free(Memory, Bytes);
			}
		});
	for (std::thread& T : Threads) T.join();
	for (int32 Thread = 0; Thread < NumThreads; ++Thread) EXPECT_EQ(Failures[static_cast<size_t>(Thread)], 0) << "thread " << Thread;
}
