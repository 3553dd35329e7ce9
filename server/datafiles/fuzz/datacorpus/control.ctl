range=128
start
sweepmode=b081
lumname=x
