// The blocks objects are laid out in, and the rooms freed objects leave.
#include "Engine/Object/ObjectMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

namespace
{
	// A block spans whole huge pages, and its start is aligned to one, so that every page of it can be
	// a huge one.
	constexpr std::size_t HugePageBytes = 2 * 1024 * 1024;
	constexpr std::size_t BlockBytes = 16 * HugePageBytes;
	constexpr std::size_t NumSizes = FObjectMemory::MaxPooledBytes / FObjectMemory::Alignment + 1;

	struct FFreeRoom
	{
		FFreeRoom* Next;
	};

	struct FPool
	{
		// Objects may be made and freed by any thread.
		std::mutex Lock;
		// The untouched rest of the newest block.
		char* Next = nullptr;
		char* End = nullptr;
		// By size in lines: the rooms of freed objects, the last freed first.
		FFreeRoom* Free[NumSizes] = {};
	};

	FPool& Pool()
	{
		// Never destroyed: objects may still be freed while the program's statics go.
		static FPool* const Instance = new FPool;
		return *Instance;
	}

	void TakeBlock(FPool& P)
	{
		// Mapped with a huge page to spare, so that an aligned start lies inside.
		void* Mapped = mmap(nullptr, BlockBytes + HugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (Mapped == MAP_FAILED) throw std::bad_alloc();
		const std::uintptr_t Start = (reinterpret_cast<std::uintptr_t>(Mapped) + HugePageBytes - 1) & ~(HugePageBytes - 1);
		char* const Block = reinterpret_cast<char*>(Start);
		// Only a request: without huge pages the block works the same on ordinary ones.
		madvise(Block, BlockBytes, MADV_HUGEPAGE);
		P.Next = Block;
		P.End = Block + BlockBytes;
	}

	std::size_t LinesOf(std::size_t Bytes)
	{
		return (Bytes + FObjectMemory::Alignment - 1) / FObjectMemory::Alignment;
	}
}

void* FObjectMemory::Allocate(std::size_t Bytes)
{
	if (!bPooled || Bytes > MaxPooledBytes) return ::operator new(Bytes, std::align_val_t(Alignment));
	const std::size_t Lines = LinesOf(Bytes == 0 ? 1 : Bytes);
	FPool& P = Pool();
	const std::lock_guard<std::mutex> Guard(P.Lock);
	if (FFreeRoom* Room = P.Free[Lines])
	{
		P.Free[Lines] = Room->Next;
		return Room;
	}
	const std::size_t Room = Lines * Alignment;
	if (static_cast<std::size_t>(P.End - P.Next) < Room) TakeBlock(P);
	void* const Memory = P.Next;
	P.Next += Room;
	return Memory;
}

void FObjectMemory::Free(void* Memory, std::size_t Bytes)
{
	if (!Memory) return;
	if (!bPooled || Bytes > MaxPooledBytes)
	{
		::operator delete(Memory, std::align_val_t(Alignment));
		return;
	}
	const std::size_t Lines = LinesOf(Bytes == 0 ? 1 : Bytes);
	FPool& P = Pool();
	const std::lock_guard<std::mutex> Guard(P.Lock);
	FFreeRoom* const Room = static_cast<FFreeRoom*>(Memory);
	Room->Next = P.Free[Lines];
	P.Free[Lines] = Room;
}
