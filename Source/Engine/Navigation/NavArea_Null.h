#pragma once
// No navigation: what it covers is cut out of the mesh, so no path crosses it with any filter.
#include "Engine/Navigation/NavArea.h"

class UNavArea_Null : public UNavArea
{
	VORN_CLASS(UNavArea_Null, UNavArea)

public:
	UNavArea_Null();
	bool IsNullArea() const override { return true; }
};
