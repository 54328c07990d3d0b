// replaced by hxoidrecord.cpp
