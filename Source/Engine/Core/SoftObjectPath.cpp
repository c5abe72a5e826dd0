/*
 * Turns the text of an asset path into a package name and an object name, and back. Text is
 * trimmed, unwrapped from quotes or a class prefix, split at the dot after the last slash and then
 * checked character by character. The two names are stored only once every check has passed, so a
 * failed import leaves the path as it was.
 */
#include "Engine/Core/SoftObjectPath.h"

#include "Engine/Core/StringFormat.h"

namespace
{
	bool IsPathChar(char C)
	{
		const unsigned char U = static_cast<unsigned char>(C);
		if (U >= 0x80) return true; // UTF-8 letters in folder names
		return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '-';
	}

	bool IsIdentifierChar(char C)
	{
		return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
	}

	// Removes one pair of matching quotes, or the class prefix of Class'/Game/A.A'.
	std::string_view StripWrapping(std::string_view Text)
	{
		if (Text.size() >= 2 && (Text.front() == '"' || Text.front() == '\'') && Text.back() == Text.front())
			return Text.substr(1, Text.size() - 2);
		const size_t Quote = Text.find('\'');
		// The quote found must not be the closing one itself, hence the test that something
		// follows it. Class'/Game/A.A' yields /Game/A.A.
		if (Quote != std::string_view::npos && Quote > 0 && Text.back() == '\'' && Quote + 1 < Text.size())
		{
			for (size_t I = 0; I < Quote; ++I)
				if (!IsIdentifierChar(Text[I])) return Text;
			return Text.substr(Quote + 1, Text.size() - Quote - 2);
		}
		return Text;
	}
}

FSoftObjectPath::FSoftObjectPath(std::string_view Path)
{
	FString Error;
	// Text that does not parse gives the null path, and its error message is dropped.
	if (!ImportConfigText(Path, Error)) Reset();
}

FString FSoftObjectPath::ToString() const
{
	if (IsNull()) return FString();
	return PackageName + "." + AssetName;
}

bool FSoftObjectPath::ImportConfigText(std::string_view Text, FString& Error)
{
	const FString Trimmed = StringUtil::Trim(Text);
	const FString Path = StringUtil::Trim(StripWrapping(Trimmed));
	// "None" is matched with its letter case; "none" goes on to fail the slash test below.
	if (Path.empty() || Path == "None")
	{
		Reset();
		return true;
	}
	if (Path[0] != '/')
	{
		Error = Printf("'%s' is not an asset path (it must start with '/')", Trimmed.c_str());
		return false;
	}

	const size_t LastSlash = Path.rfind('/');
	// Searching from the last slash leaves a dot in a folder name inside Package, where IsPathChar
	// refuses it. "/Game/A/B.B" splits into "/Game/A/B" and "B"; without a dot, "/Game/A/B" is the
	// whole package and the object is "B".
	const size_t Dot = Path.find('.', LastSlash);
	const std::string_view Package = std::string_view(Path).substr(0, Dot);
	const std::string_view Asset = Dot == FString::npos ? std::string_view(Path).substr(LastSlash + 1) : std::string_view(Path).substr(Dot + 1);

	// "/Mount/Name" at least, no empty folder, and an object name of plain characters.
	int32 Segments = 0;
	bool bValid = !Asset.empty() && Package.size() > 1;
	size_t SegmentStart = 1;
	for (size_t I = 1; bValid && I <= Package.size(); ++I)
	{
		// The loop runs one step past the last character so that the final segment is closed too;
		// the size test comes first to keep Package[I] in range.
		if (I == Package.size() || Package[I] == '/')
		{
			bValid = I > SegmentStart;
			++Segments;
			SegmentStart = I + 1;
		}
		else
			bValid = IsPathChar(Package[I]);
	}
	for (const char C : Asset)
		bValid = bValid && IsPathChar(C);
	if (!bValid || Segments < 2)
	{
		Error = Printf("'%s' is not an asset path (expected /Folder/Package.Object)", Trimmed.c_str());
		return false;
	}

	PackageName = FString(Package);
	AssetName = FString(Asset);
	return true;
}
