#include "Engine/Render/ColorSpace.h"

#include <array>
#include <cmath>

namespace
{
	const std::array<float, 256>& DecodeTable()
	{
		static const std::array<float, 256> Table = []
		{
			std::array<float, 256> T{};
			for (int32 I = 0; I < 256; ++I)
			{
				const double C = I / 255.0;
				T[I] = float(C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4));
			}
			return T;
		}();
		return Table;
	}

	// Encoding through a fine table of linear values keeps the rasteriser's per-pixel cost low.
	constexpr int32 EncodeSteps = 4096;
	const std::array<uint8, EncodeSteps + 1>& EncodeTable()
	{
		static const std::array<uint8, EncodeSteps + 1> Table = []
		{
			std::array<uint8, EncodeSteps + 1> T{};
			for (int32 I = 0; I <= EncodeSteps; ++I)
			{
				const double L = double(I) / EncodeSteps;
				const double S = L <= 0.0031308 ? L * 12.92 : 1.055 * std::pow(L, 1.0 / 2.4) - 0.055;
				T[I] = uint8(std::lround(std::fmin(std::fmax(S, 0.0), 1.0) * 255.0));
			}
			return T;
		}();
		return Table;
	}
}

namespace ColorSpace
{
	float SRGBToLinear(uint8 Encoded)
	{
		return DecodeTable()[Encoded];
	}

	uint8 LinearToSRGB(float Linear)
	{
		if (!(Linear > 0.f)) return 0;
		if (Linear >= 1.f) return 255;
		// Near black the curve is steep; compute exactly there so dark colours keep their steps.
		if (Linear < 0.01f)
		{
			const double S = Linear <= 0.0031308f ? Linear * 12.92 : 1.055 * std::pow(double(Linear), 1.0 / 2.4) - 0.055;
			return uint8(std::lround(S * 255.0));
		}
		return EncodeTable()[size_t(std::lround(Linear * EncodeSteps))];
	}
}
