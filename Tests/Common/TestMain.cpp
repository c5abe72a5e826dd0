#include <gtest/gtest.h>

#include "Engine/Core/RandomStream.h"

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	// Repeatable rolls in every test process.
	FVornRand::Seed(12345);
	return RUN_ALL_TESTS();
}
