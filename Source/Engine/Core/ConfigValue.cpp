/*
 * Converts between configuration text and typed values: numbers, bools, strings, names, vectors,
 * rotators, colours and transforms. Scalars are trimmed and must match as a whole; records go
 * through SplitParenthesised, then SplitKeyValue, and each field's text returns to the Parse
 * overload for its type. The Parse overloads return false with a message in Error and leave Out as
 * it was, so a caller's default survives bad input. ToString writes the same syntax, and field
 * names must match between the two directions.
 */
#include "Engine/Core/ConfigValue.h"

#include <cctype>
#include <charconv>
#include <climits>

namespace
{
	bool IsDigit(char C) { return C >= '0' && C <= '9'; }

	// Whole-text integer: optional sign, then digits only.
	bool ParseWholeInt(std::string_view Text, int64& Out)
	{
		if (Text.empty()) return false;
		size_t Start = 0;
		bool bNegative = false;
		if (Text[0] == '+' || Text[0] == '-')
		{
			bNegative = Text[0] == '-';
			Start = 1;
		}
		// A sign with nothing after it is not a number.
		if (Start == Text.size()) return false;
		for (size_t I = Start; I < Text.size(); ++I)
			if (!IsDigit(Text[I])) return false;
		uint64 Magnitude = 0;
		const auto [Ptr, Ec] = std::from_chars(Text.data() + Start, Text.data() + Text.size(), Magnitude);
		// Digits that do not fit in 64 unsigned bits are reported by from_chars as an error, so
		// nothing wraps around.
		if (Ec != std::errc() || Ptr != Text.data() + Text.size()) return false;
		if (!bNegative && Magnitude > static_cast<uint64>(INT64_MAX)) return false;
		// A negative number may reach one further than a positive one: -9223372036854775808 is
		// accepted, 9223372036854775808 is not.
		if (bNegative && Magnitude > static_cast<uint64>(INT64_MAX) + 1) return false;
		// The negation is done in unsigned arithmetic, where it is well defined even for the
		// lowest value; negating that as int64 would overflow.
		Out = bNegative ? static_cast<int64>(0 - Magnitude) : static_cast<int64>(Magnitude);
		return true;
	}

	enum class ENumberResult : uint8 { Ok, NotANumber, OutOfRange };

	// Decimal number in the forms written by hand: "1", "-1.5", ".5", "2.", "-2e3", "1.5f". No hex, inf or nan.
	template <class T> ENumberResult ParseWholeReal(std::string_view Text, T& Out)
	{
		// The suffix is dropped only after a digit or a point: "1.5f" becomes "1.5" and "2.f"
		// becomes "2.", while "inf" keeps its last letter and is refused below.
		if (Text.size() > 1 && (Text.back() == 'f' || Text.back() == 'F') && (IsDigit(Text[Text.size() - 2]) || Text[Text.size() - 2] == '.'))
			Text.remove_suffix(1);
		if (Text.empty()) return ENumberResult::NotANumber;
		size_t I = 0;
		if (Text[I] == '+' || Text[I] == '-') ++I;
		const size_t NumberStart = Text[0] == '+' ? 1 : 0; // from_chars takes '-' but not '+'
		// The shape is checked by hand before converting, because from_chars by itself would also
		// accept "inf" and "nan". Digits counts both sides of the point, so ".5" and "2." pass and
		// "." does not.
		size_t Digits = 0;
		while (I < Text.size() && IsDigit(Text[I])) { ++I; ++Digits; }
		if (I < Text.size() && Text[I] == '.')
		{
			++I;
			while (I < Text.size() && IsDigit(Text[I])) { ++I; ++Digits; }
		}
		if (Digits == 0) return ENumberResult::NotANumber;
		if (I < Text.size() && (Text[I] == 'e' || Text[I] == 'E'))
		{
			++I;
			if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) ++I;
			size_t ExponentDigits = 0;
			while (I < Text.size() && IsDigit(Text[I])) { ++I; ++ExponentDigits; }
			// An exponent needs at least one digit: "2e3" passes, "2e" and "2e-" do not.
			if (ExponentDigits == 0) return ENumberResult::NotANumber;
		}
		if (I != Text.size()) return ENumberResult::NotANumber;
		T Value = 0;
		const auto [Ptr, Ec] = std::from_chars(Text.data() + NumberStart, Text.data() + Text.size(), Value);
		// Well-formed text can still be too large for the type: "1e39" does not fit a float but
		// does fit a double. It gets its own result so that the message can say so.
		if (Ec == std::errc::result_out_of_range) return ENumberResult::OutOfRange;
		if (Ec != std::errc() || Ptr != Text.data() + Text.size()) return ENumberResult::NotANumber;
		Out = Value;
		return ENumberResult::Ok;
	}

	// Adds trimming and messages to ParseWholeReal; TypeName appears only in the out-of-range
	// text.
	template <class T> bool ParseReal(std::string_view Text, T& Out, FString& Error, const char* TypeName)
	{
		const FString Trimmed = StringUtil::Trim(Text);
		switch (ParseWholeReal(Trimmed, Out))
		{
		case ENumberResult::Ok: return true;
		case ENumberResult::OutOfRange: Error = Printf("'%s' is out of range for a %s", Trimmed.c_str(), TypeName); return false;
		case ENumberResult::NotANumber: break;
		}
		Error = Printf("'%s' is not a number", Trimmed.c_str());
		return false;
	}

	// to_chars without a precision gives the shortest text that reads back as the same value, so
	// 0.1f is written "0.1" and not with the digits of its double approximation.
	template <class T> FString ShortestText(T Value)
	{
		char Buffer[64];
		const auto [Ptr, Ec] = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
		if (Ec != std::errc()) return "0";
		return FString(Buffer, Ptr);
	}

	// Finds the characters that would split or unbalance a record, or be lost to trimming. The
	// cast matters because isspace is undefined for negative char values, which bytes above 127
	// can be.
	bool NeedsQuotes(std::string_view Text)
	{
		for (const char C : Text)
			if (C == ',' || C == '"' || C == '(' || C == ')' || std::isspace(static_cast<unsigned char>(C))) return true;
		return false;
	}

	// Escapes quotes and backslashes, which the FString overload of Parse undoes: a"b is written
	// as "a\"b".
	FString Quote(std::string_view Text)
	{
		FString Result = "\"";
		for (const char C : Text)
		{
			if (C == '"' || C == '\\') Result += '\\';
			Result += C;
		}
		Result += '"';
		return Result;
	}

	// The records of fixed shape (vectors, rotators, colours): named fields in any order and letter case;
	// bOutNamed tells which ones the text gave.
	template <class T, size_t N>
	bool ParseFixedFields(std::string_view Text, const char* const (&Names)[N], T* const (&Fields)[N], bool (&bOutNamed)[N], FString& Error)
	{
		TArray<FString> Chunks;
		if (!ConfigValue::SplitParenthesised(Text, Chunks)) { Error = "unbalanced parentheses or quotes"; return false; }
		T Values[N];
		// Starting from the current values makes omitted fields keep them: "(Y=5)" read over X=1,
		// Y=2, Z=3 gives 1, 5, 3.
		for (size_t I = 0; I < N; ++I) { Values[I] = *Fields[I]; bOutNamed[I] = false; }
		for (const FString& Chunk : Chunks)
		{
			FString Key, Value;
			if (!ConfigValue::SplitKeyValue(Chunk, Key, Value)) { Error = Printf("'%s' is not Field=Value", Chunk.c_str()); return false; }
			// N stands for "no such field". A field given twice is accepted, and the later value
			// wins.
			size_t Index = N;
			for (size_t I = 0; I < N; ++I)
				if (StringUtil::EqualsIgnoreCase(Names[I], Key)) { Index = I; break; }
			if (Index == N) { Error = Printf("unknown field '%s'", Key.c_str()); return false; }
			if (!ConfigValue::Parse(Value, Values[Index], Error)) return false;
			bOutNamed[Index] = true;
		}
		// Fields are written only after the whole text has parsed, so an error in the last one
		// does not leave the earlier ones changed.
		for (size_t I = 0; I < N; ++I) *Fields[I] = Values[I];
		return true;
	}

	// Writes the fields in the order of Names, without spaces, for example "(X=1,Y=2.5,Z=0)".
	template <class T, size_t N> FString FixedFieldsText(const char* const (&Names)[N], const T (&Values)[N])
	{
		FString Result = "(";
		for (size_t I = 0; I < N; ++I)
		{
			if (I > 0) Result += ',';
			Result += Names[I];
			Result += '=';
			Result += ConfigValue::ToString(Values[I]);
		}
		Result += ')';
		return Result;
	}
}

namespace ConfigValue
{
	bool Parse(std::string_view Text, bool& Out, FString& Error)
	{
		const FString Trimmed = StringUtil::Trim(Text);
		static const char* const TrueWords[] = {"true", "1", "yes", "on"};
		static const char* const FalseWords[] = {"false", "0", "no", "off"};
		for (const char* Word : TrueWords)
			if (StringUtil::EqualsIgnoreCase(Trimmed, Word)) { Out = true; return true; }
		for (const char* Word : FalseWords)
			if (StringUtil::EqualsIgnoreCase(Trimmed, Word)) { Out = false; return true; }
		Error = Printf("'%s' is not a bool (True/False, 1/0, yes/no, on/off)", Trimmed.c_str());
		return false;
	}

	// Reads into 64 bits first so that the range can be checked before narrowing: "3000000000" is
	// a valid int64 and is then refused instead of wrapping.
	bool Parse(std::string_view Text, int32& Out, FString& Error)
	{
		const FString Trimmed = StringUtil::Trim(Text);
		int64 Value = 0;
		if (!ParseWholeInt(Trimmed, Value)) { Error = Printf("'%s' is not an integer", Trimmed.c_str()); return false; }
		if (Value < INT32_MIN || Value > INT32_MAX) { Error = Printf("'%s' is out of range for a 32-bit integer", Trimmed.c_str()); return false; }
		Out = static_cast<int32>(Value);
		return true;
	}

	// Goes through the integer parser because uint8 is a character type; "-1" and "256" are
	// refused by the range test.
	bool Parse(std::string_view Text, uint8& Out, FString& Error)
	{
		const FString Trimmed = StringUtil::Trim(Text);
		int64 Value = 0;
		if (!ParseWholeInt(Trimmed, Value)) { Error = Printf("'%s' is not an integer", Trimmed.c_str()); return false; }
		if (Value < 0 || Value > 255) { Error = Printf("'%s' is out of range 0..255", Trimmed.c_str()); return false; }
		Out = static_cast<uint8>(Value);
		return true;
	}

	bool Parse(std::string_view Text, double& Out, FString& Error) { return ParseReal(Text, Out, Error, "double"); }
	bool Parse(std::string_view Text, float& Out, FString& Error) { return ParseReal(Text, Out, Error, "float"); }

	// Text that does not start with a quote is taken as it stands after trimming, including quotes
	// or backslashes further in. Quoted text is unescaped, and its inner spaces at either end are
	// kept.
	bool Parse(std::string_view Text, FString& Out, FString& Error)
	{
		const FString Trimmed = StringUtil::Trim(Text);
		if (Trimmed.empty() || Trimmed[0] != '"')
		{
			Out = Trimmed;
			return true;
		}
		FString Result;
		size_t I = 1;
		for (; I < Trimmed.size(); ++I)
		{
			const char C = Trimmed[I];
			if (C == '"') break;
			// A backslash escapes only a quote or another backslash; before other characters it is
			// an ordinary character, so "C:\Maps" in quotes keeps it.
			if (C == '\\' && I + 1 < Trimmed.size() && (Trimmed[I + 1] == '"' || Trimmed[I + 1] == '\\'))
			{
				Result += Trimmed[++I];
				continue;
			}
			Result += C;
		}
		if (I >= Trimmed.size()) { Error = Printf("'%s' has no closing quote", Trimmed.c_str()); return false; }
		if (I + 1 != Trimmed.size()) { Error = Printf("'%s' has text after the closing quote", Trimmed.c_str()); return false; }
		Out = std::move(Result);
		return true;
	}

	// Empty text and "None" in whatever letter case, quoted or not, both give the default FName.
	bool Parse(std::string_view Text, FName& Out, FString& Error)
	{
		FString Plain;
		if (!Parse(Text, Plain, Error)) return false;
		Out = Plain.empty() || StringUtil::EqualsIgnoreCase(Plain, "None") ? FName() : FName(Plain);
		return true;
	}

	bool Parse(std::string_view Text, FVector& Out, FString& Error)
	{
		static const char* const Names[] = {"X", "Y", "Z"};
		// The fields are parsed into a copy, and Out is assigned only on success.
		FVector Copy = Out;
		double* const Fields[] = {&Copy.X, &Copy.Y, &Copy.Z};
		bool bNamed[3];
		if (!ParseFixedFields(Text, Names, Fields, bNamed, Error)) return false;
		Out = Copy;
		return true;
	}

	bool Parse(std::string_view Text, FVector2D& Out, FString& Error)
	{
		static const char* const Names[] = {"X", "Y"};
		FVector2D Copy = Out;
		double* const Fields[] = {&Copy.X, &Copy.Y};
		bool bNamed[2];
		if (!ParseFixedFields(Text, Names, Fields, bNamed, Error)) return false;
		Out = Copy;
		return true;
	}

	bool Parse(std::string_view Text, FRotator& Out, FString& Error)
	{
		static const char* const Names[] = {"Pitch", "Yaw", "Roll"};
		FRotator Copy = Out;
		double* const Fields[] = {&Copy.Pitch, &Copy.Yaw, &Copy.Roll};
		bool bNamed[3];
		if (!ParseFixedFields(Text, Names, Fields, bNamed, Error)) return false;
		Out = Copy;
		return true;
	}

	bool Parse(std::string_view Text, FLinearColor& Out, FString& Error)
	{
		static const char* const Names[] = {"R", "G", "B", "A"};
		FLinearColor Copy = Out;
		float* const Fields[] = {&Copy.R, &Copy.G, &Copy.B, &Copy.A};
		bool bNamed[4];
		if (!ParseFixedFields(Text, Names, Fields, bNamed, Error)) return false;
		if (!bNamed[3]) Copy.A = 1.f; // a colour written without alpha is opaque
		Out = Copy;
		return true;
	}

	bool Parse(std::string_view Text, FColor& Out, FString& Error)
	{
		static const char* const Names[] = {"R", "G", "B", "A"};
		FColor Copy = Out;
		uint8* const Fields[] = {&Copy.R, &Copy.G, &Copy.B, &Copy.A};
		bool bNamed[4];
		if (!ParseFixedFields(Text, Names, Fields, bNamed, Error)) return false;
		// As for FLinearColor, a missing alpha means opaque instead of keeping the current one,
		// while missing R, G or B do keep theirs.
		if (!bNamed[3]) Copy.A = 255;
		Out = Copy;
		return true;
	}

	FString ToString(bool V) { return V ? "True" : "False"; }
	FString ToString(int32 V) { return std::to_string(V); }
	FString ToString(uint8 V) { return std::to_string(static_cast<int>(V)); }
	FString ToString(float V) { return ShortestText(V); }
	FString ToString(double V) { return ShortestText(V); }
	// Plain text stays unquoted to keep files readable; text such as a,b is quoted, as the comma
	// would otherwise start a new chunk inside a record.
	FString ToString(const FString& V) { return NeedsQuotes(V) ? Quote(V) : V; }
	FString ToString(const FName& V) { return ToString(V.ToString()); }

	FString ToString(const FVector& V)
	{
		static const char* const Names[] = {"X", "Y", "Z"};
		const double Values[] = {V.X, V.Y, V.Z};
		return FixedFieldsText(Names, Values);
	}

	FString ToString(const FVector2D& V)
	{
		static const char* const Names[] = {"X", "Y"};
		const double Values[] = {V.X, V.Y};
		return FixedFieldsText(Names, Values);
	}

	// Parts may come in any order, and one that is left out keeps the value Out already has. Part
	// names must match in letter case, whereas the field names inside a part need not.
	bool Parse(std::string_view Text, FTransform& Out, FString& Error)
	{
		TArray<FString> Chunks;
		if (!SplitParenthesised(Text, Chunks))
		{
			Error = "unbalanced transform";
			return false;
		}
		FRotator Rotation = Out.GetRotation().Rotator();
		FVector Translation = Out.GetLocation();
		FVector Scale = Out.GetScale3D();
		// Commas inside a part's own parentheses do not split, so
		// "(Rotation=(Pitch=0,Yaw=90,Roll=0),Scale3D=(X=1,Y=1,Z=1))" gives two chunks, each parsed
		// by the overload for its part.
		for (const FString& Chunk : Chunks)
		{
			FString Key, Value;
			if (!SplitKeyValue(Chunk, Key, Value))
			{
				Error = "transform part without a name: " + Chunk;
				return false;
			}
			bool bParsed = false;
			if (Key == "Rotation") bParsed = Parse(Value, Rotation, Error);
			else if (Key == "Translation") bParsed = Parse(Value, Translation, Error);
			else if (Key == "Scale3D") bParsed = Parse(Value, Scale, Error);
			else Error = "unknown transform part " + Key;
			if (!bParsed) return false;
		}
		Out = FTransform(Rotation, Translation, Scale);
		return true;
	}

	// Rotation is written as pitch, yaw and roll, the form the matching Parse reads.
	FString ToString(const FTransform& V)
	{
		return "(Rotation=" + ToString(V.GetRotation().Rotator()) + ",Translation=" + ToString(V.GetLocation()) + ",Scale3D=" +
			ToString(V.GetScale3D()) + ")";
	}

	FString ToString(const FRotator& V)
	{
		static const char* const Names[] = {"Pitch", "Yaw", "Roll"};
		const double Values[] = {V.Pitch, V.Yaw, V.Roll};
		return FixedFieldsText(Names, Values);
	}

	FString ToString(const FLinearColor& V)
	{
		static const char* const Names[] = {"R", "G", "B", "A"};
		const float Values[] = {V.R, V.G, V.B, V.A};
		return FixedFieldsText(Names, Values);
	}

	FString ToString(const FColor& V)
	{
		static const char* const Names[] = {"R", "G", "B", "A"};
		const uint8 Values[] = {V.R, V.G, V.B, V.A};
		return FixedFieldsText(Names, Values);
	}

	// Cuts a list or record at its top-level commas and trims the pieces. The outer parentheses
	// are optional: "A=1,B=(C=2,D=3)" and the same text in parentheses both give "A=1" and
	// "B=(C=2,D=3)". On failure OutChunks is left empty.
	bool SplitParenthesised(std::string_view Text, TArray<FString>& OutChunks)
	{
		OutChunks.clear();
		const FString Trimmed = StringUtil::Trim(Text);
		// Inner is a view into Trimmed, so Trimmed has to live until the last chunk has been
		// copied out.
		std::string_view Inner = Trimmed;

		// Quotes and escapes are tracked the same way in both passes below.
		auto Scan = [](std::string_view S, auto&& OnTopLevelChar) -> bool {
			int32 Depth = 0;
			bool bInQuotes = false;
			for (size_t I = 0; I < S.size(); ++I)
			{
				const char C = S[I];
				if (bInQuotes)
				{
					// Stepping over the escaped character keeps \" from ending the quoted text, so
					// commas and parentheses after it are still ignored.
					if (C == '\\' && I + 1 < S.size()) ++I;
					else if (C == '"') bInQuotes = false;
					continue;
				}
				if (C == '"') bInQuotes = true;
				else if (C == '(') ++Depth;
				else if (C == ')' && --Depth < 0) return false;
				else if (Depth == 0 && !OnTopLevelChar(I, C)) return false;
			}
			// Text that ends inside parentheses or quotes is rejected, not closed implicitly.
			return Depth == 0 && !bInQuotes;
		};

		if (!Inner.empty() && Inner.front() == '(')
		{
			// The opening parenthesis must close at the very end: "(a)(b)" or "(a)b" is no value.
			int32 Depth = 0;
			bool bInQuotes = false;
			size_t Close = std::string_view::npos;
			for (size_t I = 0; I < Inner.size() && Close == std::string_view::npos; ++I)
			{
				const char C = Inner[I];
				if (bInQuotes)
				{
					if (C == '\\' && I + 1 < Inner.size()) ++I;
					else if (C == '"') bInQuotes = false;
				}
				else if (C == '"') bInQuotes = true;
				else if (C == '(') ++Depth;
				else if (C == ')' && --Depth == 0) Close = I;
			}
			// If no matching parenthesis was found, Close is npos, which also differs from the
			// last index, so a lone "(" fails here.
			if (Close != Inner.size() - 1) return false;
			Inner = Inner.substr(1, Inner.size() - 2);
		}

		size_t ChunkStart = 0;
		TArray<FString> Chunks;
		// The callback accepts each character it is given, so a false result can only mean
		// unbalanced text.
		const bool bBalanced = Scan(Inner, [&](size_t I, char C) {
			if (C == ',')
			{
				Chunks.push_back(StringUtil::Trim(Inner.substr(ChunkStart, I - ChunkStart)));
				ChunkStart = I + 1;
			}
			return true;
		});
		if (!bBalanced) return false;
		// The last piece has no comma after it and is added here. A trailing comma therefore
		// yields an empty last chunk, which the record parsers refuse because it has no '='.
		Chunks.push_back(StringUtil::Trim(Inner.substr(ChunkStart)));
		if (Chunks.size() == 1 && Chunks[0].empty()) Chunks.clear(); // "()" is the empty list
		OutChunks = std::move(Chunks);
		return true;
	}

	// Splits at the first '=' outside quotes, so "Rotation=(Pitch=0)" gives the key Rotation and
	// keeps the inner '=' in the value. The value may be empty, the key may not. On failure
	// neither output is changed.
	bool SplitKeyValue(std::string_view Chunk, FString& OutKey, FString& OutValue)
	{
		bool bInQuotes = false;
		for (size_t I = 0; I < Chunk.size(); ++I)
		{
			const char C = Chunk[I];
			if (bInQuotes)
			{
				if (C == '\\' && I + 1 < Chunk.size()) ++I;
				else if (C == '"') bInQuotes = false;
				continue;
			}
			if (C == '"') bInQuotes = true;
			else if (C == '=')
			{
				FString Key = StringUtil::Trim(Chunk.substr(0, I));
				if (Key.empty()) return false;
				OutKey = std::move(Key);
				OutValue = StringUtil::Trim(Chunk.substr(I + 1));
				return true;
			}
		}
		return false;
	}
}
