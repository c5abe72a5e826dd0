/*
 * Formats text printf-style and supplies the string helpers for comparing, splitting and parsing.
 * Letter case and white space are decided by small ASCII helpers rather than the C library, so
 * results do not depend on the locale. The parsers share one pattern: trim, accept one leading
 * plus sign, require that the whole text was read, and write the output only on success.
 */
#include "Engine/Core/StringFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

FString Printf(const char* Format, ...)
{
	va_list Args;
	va_start(Args, Format);
	FString Result = VPrintf(Format, Args);
	va_end(Args);
	return Result;
}

// Formats into a stack buffer first; only text of 512 characters or more needs a second pass into
// a string of the exact size.
FString VPrintf(const char* Format, va_list Args)
{
	if (!Format) return FString();
	char Buffer[512];
	va_list Copy;
	// vsnprintf uses up the list it is given, so each pass works on its own copy and Args stays
	// usable for the second.
	va_copy(Copy, Args);
	const int Needed = std::vsnprintf(Buffer, sizeof(Buffer), Format, Copy);
	va_end(Copy);
	if (Needed < 0) return FString();
	// Needed leaves out the terminating null, so 511 characters still fit and 512 do not.
	if (static_cast<size_t>(Needed) < sizeof(Buffer)) return FString(Buffer, static_cast<size_t>(Needed));

	FString Result(static_cast<size_t>(Needed), '\0');
	va_copy(Copy, Args);
	// The extra byte is the string's own terminator, which vsnprintf overwrites with another null.
	std::vsnprintf(Result.data(), Result.size() + 1, Format, Copy);
	va_end(Copy);
	return Result;
}

namespace StringUtil
{
	namespace
	{
		// Bytes outside A to Z pass unchanged, so accented UTF-8 letters match only in the same
		// case.
		char LowerChar(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }
		char UpperChar(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }
		bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f'; }

		std::string_view TrimView(std::string_view Text)
		{
			size_t Begin = 0;
			size_t End = Text.size();
			while (Begin < End && IsSpace(Text[Begin])) ++Begin;
			while (End > Begin && IsSpace(Text[End - 1])) --End;
			return Text.substr(Begin, End - Begin);
		}
	}

	bool EqualsIgnoreCase(std::string_view A, std::string_view B)
	{
		if (A.size() != B.size()) return false;
		for (size_t I = 0; I < A.size(); ++I)
			if (LowerChar(A[I]) != LowerChar(B[I])) return false;
		return true;
	}

	bool StartsWithIgnoreCase(std::string_view Text, std::string_view Prefix)
	{
		return Text.size() >= Prefix.size() && EqualsIgnoreCase(Text.substr(0, Prefix.size()), Prefix);
	}

	bool EndsWithIgnoreCase(std::string_view Text, std::string_view Suffix)
	{
		return Text.size() >= Suffix.size() && EqualsIgnoreCase(Text.substr(Text.size() - Suffix.size()), Suffix);
	}

	bool ContainsIgnoreCase(std::string_view Text, std::string_view Part)
	{
		if (Part.size() > Text.size()) return false;
		// Written as a sum because the sizes are unsigned. An empty Part matches at the first
		// step, even in an empty Text.
		for (size_t Start = 0; Start + Part.size() <= Text.size(); ++Start)
			if (EqualsIgnoreCase(Text.substr(Start, Part.size()), Part)) return true;
		return false;
	}

	TArray<FString>::const_iterator FindIgnoreCase(const TArray<FString>& Names, std::string_view Name)
	{
		for (auto It = Names.begin(); It != Names.end(); ++It)
			if (EqualsIgnoreCase(*It, Name)) return It;
		return Names.end();
	}

	FString ToLower(std::string_view Text)
	{
		FString Result(Text);
		for (char& C : Result) C = LowerChar(C);
		return Result;
	}

	FString ToUpper(std::string_view Text)
	{
		FString Result(Text);
		for (char& C : Result) C = UpperChar(C);
		return Result;
	}

	FString Trim(std::string_view Text)
	{
		return FString(TrimView(Text));
	}

	// "a,,b" gives "a", "" and "b", or "a" and "b" when culling. Empty text gives one empty chunk,
	// or none when culling.
	TArray<FString> Split(std::string_view Text, char Separator, bool bCullEmpty)
	{
		TArray<FString> Chunks;
		size_t Start = 0;
		while (true)
		{
			const size_t End = Text.find(Separator, Start);
			const std::string_view Chunk = Text.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start);
			if (!bCullEmpty || !Chunk.empty()) Chunks.emplace_back(Chunk);
			if (End == std::string_view::npos) break;
			// After a trailing separator Start equals the text's size, which substr still accepts,
			// so "a," ends with an empty chunk.
			Start = End + 1;
		}
		return Chunks;
	}

	// Quotes only switch the meaning of blanks and do not end a token: x"b c"d is the single token
	// xb cd. A quote left open runs to the end of the text.
	TArray<FString> Tokenize(std::string_view Text)
	{
		TArray<FString> Tokens;
		FString Current;
		bool bInToken = false;
		bool bInQuotes = false;
		for (const char C : Text)
		{
			if (C == '"')
			{
				// A quoted chunk counts as a token even when it is empty ("").
				bInQuotes = !bInQuotes;
				bInToken = true;
				continue;
			}
			if (!bInQuotes && (C == ' ' || C == '\t'))
			{
				if (bInToken) Tokens.push_back(std::move(Current));
				// A moved-from string has unspecified content, so it is cleared before the next
				// token is gathered.
				Current.clear();
				bInToken = false;
				continue;
			}
			Current += C;
			bInToken = true;
		}
		if (bInToken) Tokens.push_back(std::move(Current));
		return Tokens;
	}

	FString Join(const TArray<FString>& Parts, std::string_view Separator)
	{
		FString Result;
		for (size_t I = 0; I < Parts.size(); ++I)
		{
			if (I > 0) Result += Separator;
			Result += Parts[I];
		}
		return Result;
	}

	bool ParseInt(std::string_view Text, int64& Out)
	{
		std::string_view View = TrimView(Text);
		// from_chars takes a leading '-' but not '+'.
		if (!View.empty() && View.front() == '+')
		{
			View.remove_prefix(1);
			// Without this test "+-5" would be read as -5 once its plus sign is gone.
			if (!View.empty() && View.front() == '-') return false;
		}
		if (View.empty()) return false;
		int64 Value = 0;
		const auto [End, Error] = std::from_chars(View.data(), View.data() + View.size(), Value, 10);
		// "12x" stops at the x and so misses the end; a number too large for int64 comes back as
		// an error. Both leave Out alone.
		if (Error != std::errc() || End != View.data() + View.size()) return false;
		Out = Value;
		return true;
	}

	bool ParseDouble(std::string_view Text, double& Out)
	{
		std::string_view View = TrimView(Text);
		if (!View.empty() && View.front() == '+')
		{
			View.remove_prefix(1);
			if (!View.empty() && View.front() == '-') return false;
		}
		if (View.empty()) return false;
		double Value = 0;
		// The general format takes "1.5" and "1.5e3" but no hexadecimal: "0x10" stops after the 0
		// and is refused.
		const auto [End, Error] = std::from_chars(View.data(), View.data() + View.size(), Value, std::chars_format::general);
		if (Error != std::errc() || End != View.data() + View.size()) return false;
		// "inf" and "nan" read as numbers to from_chars, but no setting or command wants them.
		if (!std::isfinite(Value)) return false;
		Out = Value;
		return true;
	}

	// Whole words only: "2" or an empty text returns false and leaves Out unchanged, so the caller
	// can tell a bad value from a false one.
	bool ParseBool(std::string_view Text, bool& Out)
	{
		const std::string_view View = TrimView(Text);
		static const char* const TrueWords[] = {"true", "yes", "on", "1"};
		static const char* const FalseWords[] = {"false", "no", "off", "0"};
		for (const char* Word : TrueWords)
			if (EqualsIgnoreCase(View, Word)) { Out = true; return true; }
		for (const char* Word : FalseWords)
			if (EqualsIgnoreCase(View, Word)) { Out = false; return true; }
		return false;
	}

	FString SanitizeFloat(double Value)
	{
		// Narrowed first, so that the shortest digits are those of a float: 0.1f passed in as a
		// double prints "0.1", not the long tail of its double value.
		const float F = static_cast<float>(Value);
		if (std::isnan(F)) return "nan";
		if (std::isinf(F)) return F > 0 ? "inf" : "-inf";
		if (F == 0.f) return "0"; // also folds -0
		char Buffer[64];
		const float Magnitude = std::fabs(F);
		// Plain decimals read best in logs; very large or very small magnitudes would turn into long runs
		// of zeros, so those keep the exponent form.
		const bool bFixed = Magnitude >= 1.e-4f && Magnitude < 1.e15f;
		// to_chars without a precision writes the fewest digits that read back as the same float:
		// 90 gives "90", while 1e20 takes the other branch and gives "1e+20". Fixed form stays
		// below 1e15, so 64 bytes are ample.
		const auto Result = bFixed ? std::to_chars(Buffer, Buffer + sizeof(Buffer), F, std::chars_format::fixed)
								   : std::to_chars(Buffer, Buffer + sizeof(Buffer), F);
		return FString(Buffer, Result.ptr);
	}
}
