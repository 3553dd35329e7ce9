; measure three runs, one with module B selected
pushname
lumname=calib
numruns=3
onstop savelum
ZM_B
range=2048
fmt=csv
start
savelum
waitinfo 2000 next run
run next.ctl
popname
if(odd)start
[KORV A]
dac1v=-0.1
dacv+=0.05
exec notepad.exe KORV.INI
