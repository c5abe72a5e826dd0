#pragma once
// UTF-8 walking for text drawing and measuring: texts are UTF-8 std::strings throughout the game.
#include "Engine/Core/CoreTypes.h"

namespace Utf8
{
	inline constexpr uint32 ReplacementCharacter = 0xFFFD;

	// Reads the code point starting at Index and moves Index past it. A malformed or truncated
	// sequence yields U+FFFD and consumes one byte, so the walk always advances. False at the end.
	bool DecodeNext(std::string_view Text, size_t& Index, uint32& OutCodePoint);
	TArray<uint32> Decode(std::string_view Text);
	int32 CountCodePoints(std::string_view Text);
	// The first Count code points of Text (all of it when it is shorter; nothing for Count 0 or less).
	FString Left(std::string_view Text, int32 Count);
	void Append(FString& Out, uint32 CodePoint);
}
