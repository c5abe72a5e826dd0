/*
 * Issues delegate handles with ids counting up from 1, as 0 means unset.
 */
#include "Engine/Object/MulticastDelegate.h"

FDelegateHandle FDelegateHandle::Generate()
{
	static uint64 NextId = 0;
	FDelegateHandle Handle;
	Handle.Id = ++NextId;
	return Handle;
}
