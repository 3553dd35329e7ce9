; getoffsA1_0.ctl: first stage of the offset calibration of a model 5 module.
; The server runs this file for the offset calibration ("Calibrate Offsets" of the Inspect
; dialog) and then waits until the display program VORLIX shows its spectrum 4.
; Each of those is a 64-channel spectrum of one input whose peak lies as many channels from
; its middle channel as that input's threshold is off; the server moves the input's threshold
; offset by that distance.
; First version: the displays are closed, every threshold goes to 0 V, system 1 measures
; 2000 sweeps with 64 channels per input and no list file, and the displays are opened again,
; so that VORLIX holds the measured spectra. The settings of this measurement stay in force
; afterwards: load your own settings again when the calibration has ended.
CLOSEALL
savedata=0
dac0v=0
dacv=0
range=64
fstchan=0
prena=4
swpreset=2000
start
OPENALL
