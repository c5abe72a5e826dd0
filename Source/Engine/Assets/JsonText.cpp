/*
 * Parses JSON and carries its values into the declared fields of objects. LoadFile checks a file
 * and hands its text to Parse; SetObjectFields finds a property for each key, turns the value into
 * config text with ToConfigText and lets the property read that text. Limits registered through
 * SetFieldRange sit in one shared list and are applied after each field is set. ReadNumber,
 * ReadVector and ReadRotator read a JSON value directly and leave Out unchanged when they fail.
 * Problems are returned as text for the caller to log.
 */
#include "Engine/Assets/JsonText.h"

#include "Engine/Core/ConfigValue.h"
#include "Engine/Core/Paths.h"
#include "Engine/Object/Property.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace
{
	using FJson = nlohmann::json;

	// Thrown out of the parser callback to stop at once. It is also a std::exception, so Parse has
	// to catch it before the general handler to keep its message apart from the library's.
	struct FTooDeep : std::runtime_error
	{
		FTooDeep() : std::runtime_error(Printf("nesting deeper than %d levels", JsonText::MaxDepth)) {}
	};

	// "[json.exception.parse_error.101] parse error at line 1, ..." reads better without the tag.
	FString CleanLibraryMessage(const char* What)
	{
		std::string_view Text(What);
		if (Text.starts_with("[json.exception."))
		{
			const size_t Close = Text.find("] ");
			if (Close != std::string_view::npos) Text.remove_prefix(Close + 2);
		}
		return FString(Text);
	}

	FString NumberText(const FJson& Value)
	{
		// Unsigned is asked first because the library also calls unsigned values integers:
		// 18446744073709551615 read as int64 would come out as -1. Integers stay out of double,
		// which is exact only up to 2^53.
		if (Value.is_number_unsigned()) return std::to_string(Value.get<uint64>());
		if (Value.is_number_integer()) return std::to_string(Value.get<int64>());
		return ConfigValue::ToString(Value.get<double>());
	}

	// A limit on one numeric field of Class and its subclasses. Path may be dotted to reach inside
	// a record, and both Min and Max are allowed values.
	struct FFieldRange
	{
		const UClass* Class = nullptr;
		FString Path;
		double Min = 0, Max = 0;
	};

	TArray<FFieldRange>& FieldRanges()
	{
		static TArray<FFieldRange> Ranges;
		return Ranges;
	}

	// The text of the field at Path ("MaxHealth", "Inner.Speed") inside a record's text form
	// "(MaxHealth=550,...)"; false when it has none.
	bool FindFieldText(const FString& RecordText, std::string_view Path, FString& OutText)
	{
		// One level is resolved per call. For "Inner.Speed" in "(Inner=(Speed=5))" the head
		// "Inner" yields "(Speed=5)", and the call for "Speed" yields "5". Without a dot the head
		// is the whole path.
		const size_t Dot = Path.find('.');
		const std::string_view Head = Path.substr(0, Dot);
		TArray<FString> Chunks;
		if (!ConfigValue::SplitParenthesised(RecordText, Chunks)) return false;
		for (const FString& Chunk : Chunks)
		{
			FString Key, Value;
			if (!ConfigValue::SplitKeyValue(Chunk, Key, Value) || !StringUtil::EqualsIgnoreCase(StringUtil::Trim(Key), Head)) continue;
			if (Dot == std::string_view::npos)
			{
				OutText = StringUtil::Trim(Value);
				return true;
			}
			return FindFieldText(Value, Path.substr(Dot + 1), OutText);
		}
		return false;
	}

	// "(A=(B=Value))" for the path "A.B": the record text that sets only that field.
	FString RecordTextSetting(std::string_view Path, const FString& Value)
	{
		const size_t Dot = Path.find('.');
		if (Dot == std::string_view::npos) return "(" + FString(Path) + "=" + Value + ")";
		return "(" + FString(Path.substr(0, Dot)) + "=" + RecordTextSetting(Path.substr(Dot + 1), Value) + ")";
	}

	bool IsTextField(const FProperty& Property)
	{
		// The address of a type's ops table identifies the type.
		return Property.Ops == &GetPropertyOps<FString>() || Property.Ops == &GetPropertyOps<FName>();
	}

	// Puts back the old value of every ranged field under Property that the new value took out of range.
	int32 KeepFieldsInRange(UObject* Object, const FProperty& Property, const FString& Before, TArray<FString>& OutProblems)
	{
		int32 Problems = 0;
		const FString Name = Property.Name.ToString();
		for (const FFieldRange& Range : FieldRanges())
		{
			if (!Object->GetClass()->IsChildOf(Range.Class)) continue;
			const bool bWhole = StringUtil::EqualsIgnoreCase(Range.Path, Name);
			// The '.' test stops a property from claiming fields that merely begin with its name:
			// "Max" covers "Max.Speed" but not "MaxHealth". The size test comes first so that the
			// index is valid.
			if (!bWhole && !(Range.Path.size() > Name.size() && Range.Path[Name.size()] == '.' &&
							   StringUtil::EqualsIgnoreCase(Range.Path.substr(0, Name.size()), Name)))
				continue;
			const std::string_view Inner = std::string_view(Range.Path).substr(bWhole ? Range.Path.size() : Name.size() + 1);
			// Read anew for each range, because an earlier turn of the loop may have put a field
			// back.
			const FString After = Property.GetAsText(Object);
			FString ValueText = After, OldText = Before;
			if (!bWhole && (!FindFieldText(After, Inner, ValueText) || !FindFieldText(Before, Inner, OldText))) continue;
			double Value = 0;
			FString Error;
			// Text that does not parse as a number counts as out of range too. With 1..100 and an
			// old value of 50, a new 550 falls through, is set back to 50 and is reported.
			if (ConfigValue::Parse(ValueText, Value, Error) && std::isfinite(Value) && Value >= Range.Min && Value <= Range.Max) continue;
			FString Ignored;
			// For a nested field the text names only that field, so the other new values in the
			// record stay; this relies on the property's reader leaving unnamed fields alone.
			Property.SetFromText(Object, bWhole ? OldText : RecordTextSetting(Inner, OldText), Ignored);
			OutProblems.push_back(Printf("'%s' is %s, outside %s..%s; it keeps %s", Range.Path.c_str(), ValueText.c_str(),
				ConfigValue::ToString(Range.Min).c_str(), ConfigValue::ToString(Range.Max).c_str(), OldText.c_str()));
			++Problems;
		}
		return Problems;
	}
}

namespace JsonText
{
	bool Parse(std::string_view Text, FJson& Out, FString& OutError)
	{
		try
		{
			// The library passes the depth outside the container being opened.
			const FJson::parser_callback_t LimitDepth = [](int Depth, FJson::parse_event_t Event, FJson&) {
				// The outermost container opens at depth 0, so exactly MaxDepth levels pass. If
				// the limit were 3, "[[[" would open at 0, 1 and 2, and a fourth bracket would
				// throw at 3.
				const bool bOpens = Event == FJson::parse_event_t::object_start || Event == FJson::parse_event_t::array_start;
				if (bOpens && Depth >= MaxDepth) throw FTooDeep();
				// False would drop the value from the result without an error.
				return true;
			};
			FJson Parsed = FJson::parse(Text.begin(), Text.end(), LimitDepth);
			// Out is replaced only after the whole text has parsed, so a failure leaves the
			// caller's value as it was.
			Out = std::move(Parsed);
			return true;
		}
		catch (const FTooDeep& Error)
		{
			OutError = Error.what();
		}
		catch (const std::exception& Error)
		{
			OutError = CleanLibraryMessage(Error.what());
		}
		return false;
	}

	bool LoadFile(const FString& Path, FJson& Out, FString& OutError)
	{
		// The error_code overloads report trouble here instead of throwing, which keeps the
		// function to its bool and OutError.
		std::error_code Ec;
		const std::filesystem::file_status Status = std::filesystem::status(Path, Ec);
		if (Ec || !std::filesystem::exists(Status))
		{
			OutError = "file not found";
			return false;
		}
		// Directories and devices are turned away before their size is asked, which has a defined
		// meaning only for regular files.
		if (!std::filesystem::is_regular_file(Status))
		{
			OutError = "not a regular file";
			return false;
		}
		const uintmax_t Size = std::filesystem::file_size(Path, Ec);
		if (Ec)
		{
			OutError = "file could not be read";
			return false;
		}
		// Checked before reading, so an oversized file is never pulled into memory.
		if (Size > static_cast<uintmax_t>(MaxFileBytes))
		{
			OutError = Printf("file too large (%llu bytes, at most %lld)", static_cast<unsigned long long>(Size), static_cast<long long>(MaxFileBytes));
			return false;
		}
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, Path))
		{
			OutError = "file could not be read";
			return false;
		}
		if (!Parse(Text, Out, OutError))
		{
			OutError = "malformed JSON: " + OutError;
			return false;
		}
		return true;
	}

	// Works recursively, with objects and arrays both becoming bracketed lists: {"X": 1, "Y": [2,
	// 3]} gives "(X=1,Y=(2,3))".
	FString ToConfigText(const FJson& Value)
	{
		switch (Value.type())
		{
		// SetObjectFields refuses a null field before coming here, so from there this serves nulls
		// nested in a value: {"A": null} gives "(A=)".
		case FJson::value_t::null: return FString();
		case FJson::value_t::boolean: return ConfigValue::ToString(Value.get<bool>());
		case FJson::value_t::number_integer:
		case FJson::value_t::number_unsigned:
		case FJson::value_t::number_float: return NumberText(Value);
		case FJson::value_t::string: return ConfigValue::ToString(Value.get_ref<const FString&>());
		case FJson::value_t::object:
		{
			TArray<FString> Chunks;
			for (auto It = Value.begin(); It != Value.end(); ++It) Chunks.push_back(It.key() + "=" + ToConfigText(It.value()));
			return "(" + StringUtil::Join(Chunks, ",") + ")";
		}
		case FJson::value_t::array:
		{
			TArray<FString> Chunks;
			for (const FJson& Element : Value) Chunks.push_back(ToConfigText(Element));
			return "(" + StringUtil::Join(Chunks, ",") + ")";
		}
		default: return FString();
		}
	}

	// Returns the number of problems and adds a line for each. Fields are handled one by one, so a
	// bad one does not stop the rest. The library keeps object keys sorted, so fields are set in
	// key order and not in the order of the file.
	int32 SetObjectFields(UObject* Object, const FJson& Properties, TArray<FString>& OutProblems)
	{
		if (!Object) return 0;
		if (!Properties.is_object())
		{
			OutProblems.push_back(Printf("Properties is %s, not an object", DescribeType(Properties)));
			return 1;
		}
		int32 Problems = 0;
		for (auto It = Properties.begin(); It != Properties.end(); ++It)
		{
			const FString& Key = It.key();
			const FProperty* Property = FPropertyRegistry::FindProperty(Object->GetClass(), FName(Key));
			if (!Property)
			{
				OutProblems.push_back(Printf("unknown field '%s' on %s", Key.c_str(), Object->GetClass()->GetName().c_str()));
				++Problems;
				continue;
			}
			if (It.value().is_null())
			{
				OutProblems.push_back(Printf("bad value for '%s': null", Key.c_str()));
				++Problems;
				continue;
			}
			// Must be taken before the field is set: KeepFieldsInRange restores from it.
			const FString Before = Property->GetAsText(Object);
			// Without this test the bracketed text made from an object or array would be offered
			// to a text field as its string.
			if (IsTextField(*Property) && (It.value().is_object() || It.value().is_array()))
			{
				OutProblems.push_back(Printf("bad value for '%s': %s where text is expected; it keeps %s", Key.c_str(), DescribeType(It.value()),
					Before.empty() ? "\"\"" : Before.c_str()));
				++Problems;
				continue;
			}
			FString Error;
			bool bSet = Property->SetFromText(Object, ToConfigText(It.value()), Error);
			// A string that is itself a text form ("(X=1,Y=2,Z=0)", a tag list) is tried as written when its
			// quoted form does not fit the field.
			if (!bSet && It.value().is_string())
			{
				// The error of this second try is dropped; the report below gives the one from the
				// quoted form.
				FString RawError;
				bSet = Property->SetFromText(Object, It.value().get_ref<const FString&>(), RawError);
			}
			if (!bSet)
			{
				OutProblems.push_back(Printf("bad value for '%s': %s", Key.c_str(), Error.c_str()));
				++Problems;
				continue;
			}
			Problems += KeepFieldsInRange(Object, *Property, Before, OutProblems);
		}
		return Problems;
	}

	void SetFieldRange(const UClass* Class, std::string_view Path, double Min, double Max)
	{
		// Ranges are appended without a search for duplicates, and each is tested, so two for one
		// field both apply. Only fields set later through SetObjectFields are checked.
		FieldRanges().push_back({Class, FString(Path), Min, Max});
	}

	bool ReadNumber(const FJson& Value, double& Out, FString& OutError)
	{
		if (!Value.is_number())
		{
			OutError = Printf("expected a number, got %s", DescribeType(Value));
			return false;
		}
		const double Number = Value.get<double>();
		// JSON text cannot write NaN or infinity, but a value built in code can hold them.
		if (!std::isfinite(Number))
		{
			OutError = "number is not finite";
			return false;
		}
		Out = Number;
		return true;
	}

	bool ReadVector(const FJson& Value, FVector& Out, FString& OutError, bool bAllowUniform)
	{
		// Starts from the caller's value so that the object form may name only some fields: (1, 2,
		// 3) read with {"Z": 9} becomes (1, 2, 9). Working on a copy also means that a bad last
		// component does not leave Out half changed.
		FVector Result = Out;
		if (bAllowUniform && Value.is_number())
		{
			double N = 0;
			if (!ReadNumber(Value, N, OutError)) return false;
			Out = FVector(N);
			return true;
		}
		if (Value.is_array())
		{
			if (Value.size() != 3)
			{
				OutError = Printf("expected [X, Y, Z], got %zu numbers", Value.size());
				return false;
			}
			double* const Fields[] = {&Result.X, &Result.Y, &Result.Z};
			for (size_t I = 0; I < 3; ++I)
				if (!ReadNumber(Value.at(I), *Fields[I], OutError)) return false;
			Out = Result;
			return true;
		}
		if (Value.is_object())
		{
			static const char* const Names[] = {"X", "Y", "Z"};
			double* const Fields[] = {&Result.X, &Result.Y, &Result.Z};
			for (auto It = Value.begin(); It != Value.end(); ++It)
			{
				// 3 stands for no match. Names are compared without case, so "X" and "x" fill the
				// same component, and if both are present the later key wins.
				size_t Index = 3;
				for (size_t I = 0; I < 3; ++I)
					if (StringUtil::EqualsIgnoreCase(It.key(), Names[I])) Index = I;
				if (Index == 3)
				{
					OutError = Printf("unknown vector field '%s'", It.key().c_str());
					return false;
				}
				if (!ReadNumber(It.value(), *Fields[Index], OutError)) return false;
			}
			Out = Result;
			return true;
		}
		OutError = Printf("expected a vector, got %s", DescribeType(Value));
		return false;
	}

	bool ReadRotator(const FJson& Value, FRotator& Out, FString& OutError)
	{
		FRotator Result = Out;
		if (Value.is_number())
		{
			// A lone number is the yaw, and pitch and roll keep what Out held: (10, 20, 30) read
			// with 90 becomes (10, 90, 30).
			if (!ReadNumber(Value, Result.Yaw, OutError)) return false;
			Out = Result;
			return true;
		}
		if (Value.is_array())
		{
			if (Value.size() != 3)
			{
				OutError = Printf("expected [Pitch, Yaw, Roll], got %zu numbers", Value.size());
				return false;
			}
			double* const Fields[] = {&Result.Pitch, &Result.Yaw, &Result.Roll};
			for (size_t I = 0; I < 3; ++I)
				if (!ReadNumber(Value.at(I), *Fields[I], OutError)) return false;
			Out = Result;
			return true;
		}
		if (Value.is_object())
		{
			static const char* const Names[] = {"Pitch", "Yaw", "Roll"};
			// Must stay in the order of Names, as the index found in one is used in the other.
			double* const Fields[] = {&Result.Pitch, &Result.Yaw, &Result.Roll};
			for (auto It = Value.begin(); It != Value.end(); ++It)
			{
				size_t Index = 3;
				for (size_t I = 0; I < 3; ++I)
					if (StringUtil::EqualsIgnoreCase(It.key(), Names[I])) Index = I;
				if (Index == 3)
				{
					OutError = Printf("unknown rotator field '%s'", It.key().c_str());
					return false;
				}
				if (!ReadNumber(It.value(), *Fields[Index], OutError)) return false;
			}
			Out = Result;
			return true;
		}
		OutError = Printf("expected a rotator, got %s", DescribeType(Value));
		return false;
	}

	// Returns string literals, so callers can pass the result straight to Printf and have nothing
	// to free.
	const char* DescribeType(const FJson& Value)
	{
		switch (Value.type())
		{
		case FJson::value_t::null: return "null";
		case FJson::value_t::boolean: return "a bool";
		case FJson::value_t::number_integer:
		case FJson::value_t::number_unsigned:
		case FJson::value_t::number_float: return "a number";
		case FJson::value_t::string: return "a string";
		case FJson::value_t::object: return "an object";
		case FJson::value_t::array: return "an array";
		default: return "an unsupported value";
		}
	}
}
