/*
 * Converts text between UTF-8 bytes and code points. A single decoder reads one code point and
 * moves a byte index, and decoding to an array, counting and taking a prefix all loop over it, so
 * they agree on where characters start and how many a malformed text holds. Encoding is separate
 * and appends one code point to a string.
 */
#include "Engine/Render/Utf8.h"

namespace Utf8
{
	bool DecodeNext(std::string_view Text, size_t& Index, uint32& OutCodePoint)
	{
		if (Index >= Text.size()) return false;
		const uint8 Lead = static_cast<uint8>(Text[Index]);
		int32 Length = 0;
		uint32 Code = 0;
		uint32 Minimum = 0;
		if (Lead < 0x80) { OutCodePoint = Lead; ++Index; return true; }
		// The lead byte gives the length and the top bits of the code; Minimum is the smallest
		// value that needs that length. C3 A9 starts as 3 and ends as (3 << 6) | 0x29 = 0xE9.
		if ((Lead & 0xE0) == 0xC0) { Length = 2; Code = Lead & 0x1F; Minimum = 0x80; }
		else if ((Lead & 0xF0) == 0xE0) { Length = 3; Code = Lead & 0x0F; Minimum = 0x800; }
		else if ((Lead & 0xF8) == 0xF0) { Length = 4; Code = Lead & 0x07; Minimum = 0x10000; }
		else { OutCodePoint = ReplacementCharacter; ++Index; return true; }

		if (Index + Length > Text.size()) { OutCodePoint = ReplacementCharacter; ++Index; return true; }
		for (int32 I = 1; I < Length; ++I)
		{
			const uint8 Next = static_cast<uint8>(Text[Index + I]);
			// Only the lead is consumed, so a character starting inside the broken sequence is
			// still read: C3 41 gives U+FFFD, then 'A'.
			if ((Next & 0xC0) != 0x80) { OutCodePoint = ReplacementCharacter; ++Index; return true; }
			Code = (Code << 6) | (Next & 0x3F);
		}
		// Overlong forms, surrogates and values past U+10FFFF are not characters.
		if (Code < Minimum || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
		{
			OutCodePoint = ReplacementCharacter;
			++Index;
			return true;
		}
		OutCodePoint = Code;
		Index += Length;
		return true;
	}

	TArray<uint32> Decode(std::string_view Text)
	{
		TArray<uint32> Out;
		// A code point takes at least one byte, so the byte count is always enough room.
		Out.reserve(Text.size());
		size_t Index = 0;
		uint32 Code = 0;
		while (DecodeNext(Text, Index, Code)) Out.push_back(Code);
		return Out;
	}

	int32 CountCodePoints(std::string_view Text)
	{
		int32 Count = 0;
		size_t Index = 0;
		uint32 Code = 0;
		while (DecodeNext(Text, Index, Code)) ++Count;
		return Count;
	}

	FString Left(std::string_view Text, int32 Count)
	{
		size_t Index = 0;
		uint32 Code = 0;
		for (int32 Taken = 0; Taken < Count && DecodeNext(Text, Index, Code); ++Taken) {}
		// Index rests on a boundary, so a valid sequence is not split; malformed bytes are copied
		// unchanged.
		return FString(Text.substr(0, Index));
	}

	void Append(FString& Out, uint32 CodePoint)
	{
		if (CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)) CodePoint = ReplacementCharacter;
		if (CodePoint < 0x80) Out.push_back(static_cast<char>(CodePoint));
		else if (CodePoint < 0x800)
		{
			Out.push_back(static_cast<char>(0xC0 | (CodePoint >> 6)));
			Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
		else if (CodePoint < 0x10000)
		{
			Out.push_back(static_cast<char>(0xE0 | (CodePoint >> 12)));
			Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
		else
		{
			Out.push_back(static_cast<char>(0xF0 | (CodePoint >> 18)));
			Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
	}
}
