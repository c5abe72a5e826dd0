// Every committed input of every fuzz target replayed through it: the seeds a fuzz run starts from, and
// the inputs that once found a fault, kept so that the fault is found again if it comes back.
#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace
{
	const std::filesystem::path FuzzFolder = std::filesystem::path(VORN_PROJECT_DIR) / "Fuzz";

	std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& Folder)
	{
		std::vector<std::filesystem::path> Paths;
		std::error_code Error;
		for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error))
			if (Entry.is_regular_file()) Paths.push_back(Entry.path());
		std::sort(Paths.begin(), Paths.end());
		return Paths;
	}

	std::vector<uint8_t> ReadBytes(const std::filesystem::path& Path)
	{
		std::ifstream File(Path, std::ios::binary);
		return std::vector<uint8_t>(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
	}
}

namespace VornFuzz
{
	void PrintTo(const FTarget& Target, std::ostream* Out) { *Out << Target.Name; }
}

class FuzzReplay : public testing::TestWithParam<VornFuzz::FTarget>
{
};

TEST_P(FuzzReplay, SeedsAndKeptCrashInputsRunClean)
{
	VornFuzz::InitProcess();
	const VornFuzz::FTarget& Target = GetParam();
	std::vector<std::filesystem::path> Inputs = InputsIn(FuzzFolder / "Corpus" / Target.Name);
	ASSERT_FALSE(Inputs.empty()) << "a fuzz run needs seeds to start from";
	const std::vector<std::filesystem::path> Kept = InputsIn(FuzzFolder / "Regressions" / Target.Name);
	Inputs.insert(Inputs.end(), Kept.begin(), Kept.end());
	for (const std::filesystem::path& Path : Inputs)
	{
		SCOPED_TRACE(Path.string());
		const std::vector<uint8_t> Bytes = ReadBytes(Path);
		EXPECT_EQ(Target.Run(Bytes.data(), Bytes.size()), 0);
	}
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(VornFuzz::Targets),
	[](const testing::TestParamInfo<VornFuzz::FTarget>& Info) { return std::string(Info.param.Name); });
