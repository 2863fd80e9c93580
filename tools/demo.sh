#!/usr/bin/env bash
# The demo: the stand-in host drives the library end to end.  The whole
# directory layout is relocated under demo-out/ (VSQ_SHGETFOLDERPATH), so
# nothing is written under /var or /opt.
set -euo pipefail
build=$1
root=$(pwd)/demo-out
rm -rf "$root"
mkdir -p "$root/tasks"
host="$build/sim/host/drvhost"
lib="$(cd "$build" && pwd)/libdrv.so"
export VSQ_SHGETFOLDERPATH="$root"

# One task of a task file, numbered by the caller's n and followed by the
# separator the stand-in host splits on.
task() { n=$((n + 1)); printf "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>%s</task>\n----\n" "$n" "$1"; }

# A model's folder of the installation: the library, and the device
# library and image-processing stand-ins under lib/.
install_model() {
  mkdir -p "$1/lib"
  ln -sf "$lib" "$1/libdrv.so"
  cp "$build/sim/devicelib/libdevicelib.so" "$1/lib/device.so"
  cp "$build/sim/zibro/zibro.so" "$1/lib/zibro.so"
}

# USB access loads OpenUSB from /usr/local/lib: the stand-in goes there when
# the demo runs as root and nothing foreign is in the way.
bash "$(dirname "$0")/install-openusb.sh" "$build/sim/openusb/libopenusb.so" ||
  echo "   (OpenUSB stand-in not installed; USB devices stay unseen)"

cat > "$root/tasks/driver.xml" <<XML
<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>1</loglevel></arguments>
XML
cat > "$root/tasks/interfaceopen.xml" <<XML
<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>
<interfaceopen><callername>scanapp</callername><logging>on</logging></interfaceopen></task>
XML

echo "== 1. a host opens the interface, starts the platform services, and stops them"
"$host" "$lib" osxml "$root/tasks/driver.xml" interfaceopen "$root/tasks/interfaceopen.xml" start args stop args

echo
echo "== 2. the directory layout the start worked out (under demo-out/)"
(cd "$root" && find var -maxdepth 6 -type d | sort | sed 's/^/   /')

log=$(find "$root/var" -name 'drv*.log' -o -name 'drv.log' | head -n 1)
[ -n "$log" ] || log=$(find "$root/var" -name '*.log' -type f | head -n 1)
echo
echo "== 3. the debug log: ${log#$(pwd)/}"
head -n 12 "$log" | cut -c1-160
echo "   ... $(wc -l < "$log") lines in all"

dump=$(find "$root/var" -name 'vsqoscfg.txt' | head -n 1)
if [ -n "$dump" ]; then
  echo
  echo "== 4. the configuration dump beside it: ${dump#$(pwd)/}"
  echo "   its sections:"
  grep -E '^\*\*\*' "$dump" | sed 's/^/     /'
  echo "   the platform's own environment variables in it:"
  grep -E '^VSQ_' "$dump" | cut -c1-120 | sed 's/^/     /'
  echo "   ... $(wc -l < "$dump") lines in all"
fi

echo
echo "== 5. the resources appended to libdrv.so after it linked (name, bytes)"
"$build/tools/osresource" list "$lib" | sed 's/^/   /'
"$build/tools/osresource" get "$lib" LOOKUP "$root/lookup.edres"
echo "   the dictionary's header: $(head -c 56 "$root/lookup.edres")"
"$build/tools/osresource" get "$lib" LABELS "$root/labels.edres"
echo "   a few setting labels as an English (c) and a German (h) user read them:"
python3 - "$root/labels.edres" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for name in ("imageresolutionx", "binarizationmode", "colortable", "enum_imageformat_bw", "multifeedresponse"):
    item = re.search(r"<a>%s</a><c>(.*?)</c>.*?<h>(.*?)</h>" % name, text)
    if item:
        print("     %-22s %-28s %s" % (name, item.group(1), item.group(2)))
PY

echo
echo "== 6. a host opens the driver on the simulated duplex model and closes it"
# A private installation: the model's folder holds the library; the
# override file moves the whole layout (installation and writable trees)
# under demo-out/.
install="$root/opt/velmora/simduplex"
install_model "$install"
[ -e "$(dirname "$lib")/devnotify.dll.so" ] && ln -sf "$(dirname "$lib")/devnotify.dll.so" "$install/devnotify.dll.so"
printf '[main]\nroot=%s\nwriteable=%s\n' "$root" "$root" > "$root/override.ini"
cat > "$root/tasks/driver-open-close.xml" <<XML
<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>
	<interfaceopen>
		<callername>demo</callername>
		<debug><logging>on</logging></debug>
		<simulate><simulation>on</simulation><simmodel>simduplex</simmodel></simulate>
	</interfaceopen>
</task>
----
<task bytes='00000000000000000000' id='00000000000000000002' reply='00000000000000000000'>
	<interfaceclose>
	</interfaceclose>
</task>
XML
opened=$(VSQ_OVERRIDEINI="$root/override.ini" "$host" "$install/libdrv.so" osxml "$root/tasks/driver.xml" \
  tasks DriverEntry "$root/tasks/driver-open-close.xml")
echo "$opened" | sed 's/^/   /'
if echo "$opened" | grep -q '<status>fail</status>'; then
  echo "the driver did not open" >&2
  exit 1
fi

echo
echo "== 7. the scanner service runs its device monitor for a moment"
# Its own layout under demo-out/service: the simulated duplex model's
# device library and the filter a client wrote for it.  The udevadm and
# lsusb stand-ins lie over the system's programs in a private mount
# namespace when this runs as root.
svc="$root/service"
mkdir -p "$svc/opt/velmora/simduplex/lib" "$svc/var/velmora/common/vsscannerservice/filters"
cp "$build/sim/devicelib/libdevicelib.so" "$svc/opt/velmora/simduplex/lib/device.so"
printf '[main]\nroot=%s\n' "$svc" > "$svc/override.ini"
filters="$svc/var/velmora/common/vsscannerservice/filters"
lists="$svc/var/velmora/common/vsscannerservice/lists"
printf '%s' '<devicelist><device><group>models</group><devicetype>adf</devicetype><folder>simduplex</folder><vsscannerservice>true</vsscannerservice><usb><vid>0x40</vid><pid>0x201</pid></usb></device></devicelist>' \
  > "$filters/simduplex.filter"
service="$build/sim/scannersvc/vsscannerservice/vsscannerservice"
tools="$(dirname "$0")/../sim/monitortools/with-monitortools"
launch=("$tools")
"$tools" true 2>/dev/null || { launch=(); echo "   (no private mount namespace: lsusb and udevadm stay the system's)"; }
VSQ_OVERRIDEINI="$svc/override.ini" "${launch[@]}" "$service" --filters "$filters" > "$svc/service.out" 2>&1 &
pid=$!
for _ in $(seq 1 300); do grep -q '^started' "$svc/service.out" 2>/dev/null && break; sleep 0.1; done
sed 's/^/   /' "$svc/service.out"
echo "   the lists folder: $(ls "$lists" | tr '\n' ' ')"
echo "   usb.list:"
sed 's/^/     /' "$lists/usb.list" 2>/dev/null || echo "     (none)"
echo
echo "   its lock on the online file, as lslocks shows it:"
lslocks -o COMMAND,PID,TYPE,MODE,START,END,PATH | grep -E "^COMMAND|$lists/online" | sed 's/^/     /' || true
kill -TERM "$pid"
wait "$pid" || true
sed -n '$p' "$svc/service.out" | sed 's/^/   /'
echo "   the lists folder after the stop: $(ls "$lists" | tr '\n' ' ')"

# A scan on one model: the device-manager and image-processing stand-ins in
# the model's folder, a batch of sheets in the feeder, and the host's road
# from interfaceopen to interfaceclose; each image copied to demo-out/.
# Optional: a name for the run's folders (the model's by default), and
# further tasks before the scan begins, separated by "|".
scan_model() {
  local model=$1 sides=$2 sheets=$3 name=${4:-$1} extra=${5:-}
  local folder="$root/opt/velmora/$model" out="$root/scan-$name"
  mkdir -p "$out" "$root/batch-$name"
  install_model "$folder"
  local n=0
  {
    task "<interfaceopen><callername>demo</callername><simulate><simulation>on</simulation><simmodel>$model</simmodel></simulate></interfaceopen>"
    task "<sessionbegin><language>en_usa</language></sessionbegin>"
    task "<set><id>inputdocument</id><valuecurrent>$sides</valuecurrent></set>"
    local more body
    if [ -n "$extra" ]; then
      IFS='|' read -r -a more <<< "$extra"
      for body in "${more[@]}"; do task "$body"; done
    fi
    task "<scanbegin/>"
  } > "$root/tasks/$name-begin.xml"
  n=100
  {
    task "<scanend/>"
    task "<sessionend/>"
    task "<interfaceclose/>"
  } > "$root/tasks/$name-end.xml"
  VSQ_OVERRIDEINI="$root/override.ini" "$host" "$folder/libdrv.so" osxml "$root/tasks/driver.xml" \
    batch "$folder/lib/device.so" "$sheets" "$root/batch-$name" \
    tasks DriverEntry "$root/tasks/$name-begin.xml" scan "$out" tasks DriverEntry "$root/tasks/$name-end.xml" \
    > "$root/tasks/$name-replies.txt"
  grep -E '^(getoutput|imageend|batch)|<status>|<outputimagecount>|<multifeedcount>|<reportsessionend>' \
    "$root/tasks/$name-replies.txt" | sed 's/^/   /'
  echo "   tiffinfo of each image in ${out#$(pwd)/}:"
  local found=0
  for f in "$out"/*; do
    [ -f "$f" ] || continue
    found=1
    echo "     $(basename "$f"): $(tiffinfo "$f" 2>/dev/null |
      grep -E 'Image Width|Resolution|Bits/Sample|Compression Scheme|Photometric' | sed 's/^ *//' | tr '\n' ';')"
  done
  [ "$found" = 1 ] || echo "     (no image)"
  # Every page fed (each sheet's side) must come back as an image: a scan
  # that delivers fewer stops the demo.
  local per=1 sheet side missing=0
  [ "$sides" = twosided ] && per=2
  for sheet in $(seq 1 "$sheets"); do
    for side in front rear; do
      [ "$per" = 1 ] && [ "$side" = rear ] && [ "$sides" != onesidedrear ] && continue
      [ "$per" = 1 ] && [ "$side" = front ] && [ "$sides" = onesidedrear ] && continue
      compgen -G "$out/$(printf 'sheet%04d_%s' "$sheet" "$side")*" > /dev/null ||
        { missing=$((missing + 1)); echo "   no image of sheet $sheet, $side" >&2; }
    done
  done
  if [ "$missing" != 0 ]; then
    echo "demo: the $name scan fed $((sheets * per)) pages and delivered no image for $missing of them" >&2
    exit 1
  fi
}

echo
echo "== 8. a duplex scan on the simulated duplex model: session, scan, images, end"
scan_model simduplex twosided 2

echo
echo "== 9. the same on the simulated simplex model, front only"
scan_model simsimplex onesidedfront 2

# ---------------------------------------------------------------------------
# The same scans with the pages coming from the scanners themselves: the
# device-manager stand-in reaches its scanner through the driver's device
# access, the duplex model's over USB (the OpenUSB stand-in serves it) and
# the simplex model's over the network (the network-scanner stand-in on
# 127.0.0.1).  The interface open names no simulation, so the stand-in opens
# the scanner; each image must equal the simulated run's (cmp).
scan_over_device_access() {
  local model=$1 sides=$2 sheets=$3
  local folder="$root/opt/velmora/$model" out="$root/scan-$model-device" sim="$root/scan-$model"
  mkdir -p "$out" "$root/batch-$model-device"
  local n=0
  {
    task "<interfaceopen><callername>demo</callername></interfaceopen>"
    task "<sessionbegin><language>en_usa</language></sessionbegin>"
    task "<set><id>inputdocument</id><valuecurrent>$sides</valuecurrent></set>"
    task "<scanbegin/>"
  } > "$root/tasks/$model-device-begin.xml"
  DEVICELIB_DEVICEACCESS=1 VSQ_OVERRIDEINI="$root/override.ini" "$host" "$folder/libdrv.so" osxml "$root/tasks/driver.xml" \
    batch "$folder/lib/device.so" "$sheets" "$root/batch-$model-device" \
    tasks DriverEntry "$root/tasks/$model-device-begin.xml" scan "$out" tasks DriverEntry "$root/tasks/$model-end.xml" |
    { grep -E '^(batch)|<status>' || true; } | sed 's/^/   /'
  local compared=0 differ=0
  for f in "$sim"/*; do
    [ -f "$f" ] || continue
    compared=$((compared + 1))
    cmp -s "$f" "$out/$(basename "$f")" || { differ=$((differ + 1)); echo "     differs: $(basename "$f")"; }
  done
  if [ "$compared" = 0 ]; then
    echo "   (the simulated run gave no image to compare with)"
  else
    echo "   $compared images compared with the simulated run (cmp): $differ differ"
  fi
}

echo
echo "== 10. the duplex scan again, its pages read from the scanner over USB"
if [ "$(id -u)" = 0 ]; then
  printf 'device 0040 0201\nmfg Simulated\nproduct simduplex\nserial SIM00000009\nxfer 4096 1048576 64 0\ninterface 0 0\nendpoint 82 2 512\nendpoint 03 2 512\n' \
    > "$root/usb-devices.txt"
  OPENUSB_SIM_DEVICES="$root/usb-devices.txt" VSQ_FORCEPROBE=0 scan_over_device_access simduplex twosided 2
else
  echo "   (not root: the OpenUSB stand-in is not installed)"
fi

echo
echo "== 11. the simplex scan again, its pages read from the scanner over the network"
coproc NETSCANNER { exec python3 "$(dirname "$0")/../sim/netscanner/netscanner.py" --record "$root/netscanner.txt" \
  --simpage "$build/sim/simpage/simpagewrite"; }
read -r -t 10 ports <&"${NETSCANNER[0]}" || ports=""
port() { python3 -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$ports" "$1"; }
if [ -n "$ports" ]; then
  netlists="$root/var/velmora/common/vsscannerservice/lists"
  mkdir -p "$netlists"
  printf '%s' "<devicelist><device><group>models</group><devicetype>adf</devicetype><model>simsimplex</model><devicefriendlyname>Simulated simplex scanner</devicefriendlyname><folder>simsimplex</folder><vsscannerservice>true</vsscannerservice><ether><vid>0x40</vid><pid>0x203</pid><serialnumber>NET00000010</serialnumber><ipv4>127.0.0.1</ipv4><mdnsname>simsimplex-1</mdnsname><lockportout>$(port lockout)</lockportout><lockportin>$(port lockin)</lockportin></ether></device></devicelist>" \
    > "$netlists/simsimplex.pnp.list"
  echo "   the network scanner listens on 127.0.0.1: $ports"
  VSQ_FORCEPROBE=1 scan_over_device_access simsimplex onesidedfront 2
  echo "   pages the network scanner was asked for: $(grep -c 'data=simpage' "$root/netscanner.txt" || true)"
else
  echo "   (the network scanner stand-in did not start)"
fi
scanner_stdin=${NETSCANNER[1]}
scanner_pid=$NETSCANNER_PID
exec {scanner_stdin}>&-
wait "$scanner_pid" 2>/dev/null || true
echo
echo "== 12. a button pressed on a plugged USB scanner starts its program, through the scanner service"
# The service of section 7 again, now with a button file for the simulated
# duplex model: the scanner lsusb reports gets a cache, the cache opens the
# model's device library for its buttons, and the library reports a press
# of button 1 (written to its trigger file).  The button's program writes
# its arguments into demo-out/service/pressed.txt.
press="$svc/press.sh"
printf '#!/bin/sh\necho "button program started with: $*" > "%s"\n' "$svc/pressed.txt" > "$press"
chmod 755 "$press"
printf '<ocpbuttons>\n\t\t<button>\n\t\t\t<buttonnumber>1</buttonnumber>\n\t\t\t<text>Scan to folder</text>\n\t\t\t<program>%s</program>\n\t\t\t<owner>any</owner>\n\t\t\t<argument>--profile</argument>\n\t\t\t<argument>demo</argument>\n\t\t\t<papersource>adf</papersource>\n\t\t</button>\n</ocpbuttons>' \
  "$press" > "$filters/simduplex.buttons"
rm -f "$svc/pressed.txt"
echo "button 1" > "$svc/press.trigger"
if [ "${#launch[@]}" = 0 ]; then
  echo "   (skipped: without the stand-ins no USB scanner is plugged)"
else
  SIM_DEVICELIB_TRIGGER="$svc/press.trigger" VSQ_OVERRIDEINI="$svc/override.ini" "${launch[@]}" "$service" \
    --filters "$filters" > "$svc/service-press.out" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do [ -s "$svc/pressed.txt" ] && break; sleep 0.1; done
  sed 's/^/   /' "$svc/pressed.txt" 2>/dev/null || echo "   (the program did not start)"
  echo "   the press as the service recorded it in simduplex.events:"
  sed 's/^/     /' "$lists/simduplex.events" 2>/dev/null || echo "     (none)"
  echo
  kill -TERM "$pid"
  wait "$pid" || true
fi

echo
echo "== 13. the GUI: after <uibegin> the scripted panel presses OK and the host scans"
# The simulated duplex model names "scanpanel" as its GUI: the stand-in
# program beside the library.  Its script answers the UI the driver opens
# with OK; the host waits for that button event, then scans.  The panel's
# transcript (its arguments, environment and every message) goes to
# demo-out/gui/.
gui="$root/gui"
folder="$root/opt/velmora/simduplex"
mkdir -p "$gui" "$root/batch-gui" "$root/scan-gui"
cp "$build/sim/scanpanel/scanpanel" "$folder/scanpanel"
cat > "$gui/script.txt" <<'SCRIPT'
send 	<uiready/>
wait <uicreate>
send 	<uivisible/>
send 	<requestok/>
SCRIPT
n=0
{
  task "<interfaceopen><callername>demo</callername><simulate><simulation>on</simulation><simmodel>simduplex</simmodel></simulate></interfaceopen>"
  task "<sessionbegin><language>en_usa</language></sessionbegin>"
  task "<uibegin><uimode>scan</uimode></uibegin>"
} > "$root/tasks/gui-begin.xml"
n=10
{ task "<scanbegin/>"; } > "$root/tasks/gui-scan.xml"
n=20
{
  task "<scanend/>"
  task "<uiend/>"
  task "<sessionend/>"
  task "<interfaceclose/>"
} > "$root/tasks/gui-end.xml"
SCANPANEL_SCRIPT="$gui/script.txt" SCANPANEL_TRANSCRIPT="$gui/transcript.txt" VSQ_OVERRIDEINI="$root/override.ini" \
  "$host" "$folder/libdrv.so" osxml "$root/tasks/driver.xml" batch "$folder/lib/device.so" 1 "$root/batch-gui" \
  tasks DriverEntry "$root/tasks/gui-begin.xml" waitevent uibutton tasks DriverEntry "$root/tasks/gui-scan.xml" \
  scan "$root/scan-gui" tasks DriverEntry "$root/tasks/gui-end.xml" |
  grep -E '<status>|<event>|<value>|^getoutput|^imageend' | sed 's/^/   /'
echo "   what the panel got and sent (demo-out/gui/transcript.txt):"
grep -E '^(ARG|SENT|RECV)' "$gui/transcript.txt" | head -n 20 | sed 's/^/     /'
python3 - "$gui/transcript.txt" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
found = re.findall(rb"<(uicreate|uiexit|requestok|uiready)>|<(uiready|uivisible|requestok)/>", data)
print("     commands seen: " + " ".join(sorted({(a or b).decode() for a, b in found})))
PY
echo "   images of the GUI's scan: $(ls "$root/scan-gui" | wc -l)"

echo
echo "== 14. GUI settings: the panel registers the resolution, sets it to 200 dpi and presses OK"
# The same GUI road; the panel's script registers "imageresolutionx", sets
# it with "setvalue", waits for the change report, then presses OK.  The
# host scans with what the GUI set: tiffinfo shows the pages' resolution.
gui="$root/gui-settings"
mkdir -p "$gui" "$root/batch-guiset" "$root/scan-guiset"
cat > "$gui/script.txt" <<'SCRIPT'
send 	<uiready/>
wait <uicreate>
send 	<register><id>imageresolutionx</id><id>imageresolutiony</id></register>
send 	<setvalue><id>imageresolutionx</id><value>200_dpi</value></setvalue>
wait <value>200_dpi</value>
send 	<uivisible/>
send 	<requestok/>
SCRIPT
SCANPANEL_SCRIPT="$gui/script.txt" SCANPANEL_TRANSCRIPT="$gui/transcript.txt" VSQ_OVERRIDEINI="$root/override.ini" \
  "$host" "$folder/libdrv.so" osxml "$root/tasks/driver.xml" batch "$folder/lib/device.so" 1 "$root/batch-guiset" \
  tasks DriverEntry "$root/tasks/gui-begin.xml" waitevent uibutton tasks DriverEntry "$root/tasks/gui-scan.xml" \
  scan "$root/scan-guiset" tasks DriverEntry "$root/tasks/gui-end.xml" |
  grep -E '<status>|<event>' | sed 's/^/   /'
echo "   the panel's setvalue and the driver's change report (demo-out/gui-settings/transcript.txt):"
python3 - "$gui/transcript.txt" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read().decode('utf-8', 'replace')
for m in re.finditer(r"<reportvalues>\n(\t\t<id>imageresolution[xy]</id>\n\t\t<value>[^<]*</value>)", data):
    print("     " + m.group(1).replace("\n", " ").replace("\t", ""))
PY
echo "   tiffinfo of each image in demo-out/scan-guiset:"
for f in "$root/scan-guiset"/*; do
  [ -f "$f" ] || continue
  echo "     $(basename "$f"): $(tiffinfo "$f" 2>/dev/null | grep -E 'Resolution' | sed 's/^ *//' | tr '\n' ';')"
done
echo
echo "== 15. one <setmany> sets the duplex model, <get> reads the values back, and the scan follows them"
# Two-sided, all four windows (bitonal and colour on each side) and 300 dpi
# on every camera in one transaction; the reads come before the scan, and
# tiffinfo shows each image's kind and resolution.
setmany="<setmany><set><id>inputdocument</id><valuecurrent>twosided</valuecurrent></set>"
setmany+="<set><id>windowenabledlist</id><list><value>frontbitonal_00</value><value>frontcolor_00</value>"
setmany+="<value>rearbitonal_00</value><value>rearcolor_00</value></list></set>"
setmany+="<set><id>imageresolutionx</id><cameratype>frontrear</cameratype><windowtype>all</windowtype>"
setmany+="<valuecurrent>300_dpi</valuecurrent></set></setmany>"
reads="<get><id>inputdocument</id></get>|<get><id>imageresolutionx</id></get>|<get><id>windowlist</id></get>"
scan_model simduplex twosided 2 setmany "$setmany|$reads"
echo "   what the <get> tasks read back:"
python3 - "$root/tasks/setmany-replies.txt" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
for reply in text.split("DriverEntry reply:"):
    # A setting's own reply holds its one report and that report's default.
    reports = re.findall(r"<(reportenum|reportrange|reportstring)>(.*?)</\1>", reply, re.S)
    if len(reports) == 1:
        body = reports[0][1]
        tag = re.search(r"<windowtag>(.*?)</windowtag>", body)
        print("     %s%s: %s" % (re.search(r"<id>(.*?)</id>", body).group(1),
                                 " (" + tag.group(1) + ")" if tag else "",
                                 re.search(r"<valuecurrent>(.*?)</valuecurrent>", body).group(1)))
    for item in re.findall(r"<windowitem>(.*?)</windowitem>", reply, re.S):
        field = lambda name: re.search("<%s>(.*?)</%s>" % (name, name), item).group(1)
        if field("windowenabled") == "true":
            print("     window %s enabled: %s" % (field("windowtag"), field("imageformat")))
PY

echo
echo "== 16. a button pressed on a network scanner's panel starts its program, reported over the scanner's web API"
# The scanner web API stand-in on 127.0.0.1 plays the scanner; the event
# channel registers this computer's button 1 with it, and the stand-in
# answers the long poll with a press of button 1 (a file dropped into its
# events folder).  The channel writes the press to its events record and,
# posing as the scanner service, starts the button's program, which writes
# into demo-out/web/pressed.txt.  Plain HTTP: the installation's const.ini
# of this private layout asks for no TLS.
web="$root/web"
mkdir -p "$web/events" "$web/channel" "$web/opt/velmora/common"
printf '[main]\nroot=%s\n' "$web" > "$web/override.ini"
printf '[main]\ntlssecuritylevel=0\n' > "$web/opt/velmora/common/const.ini"
mkfifo "$web/stdin"
python3 "$(dirname "$0")/../sim/scannerweb/scannerweb.py" --log "$web/requests.log" --events "$web/events" \
  < "$web/stdin" > "$web/port" &
webpid=$!
exec 4> "$web/stdin"
for _ in $(seq 1 100); do [ -s "$web/port" ] && break; sleep 0.1; done
port=$(head -n 1 "$web/port")
printf '<devicelist><device><group>models</group><devicetype>adf</devicetype><folder>simsimplex</folder><vsscannerservice>true</vsscannerservice><ether><vid>0x40</vid><pid>0x301</pid><ipv4>127.0.0.1:%s</ipv4></ether></device></devicelist>' \
  "$port" > "$web/channel/pnp.list"
press="$web/press.sh"
printf '#!/bin/sh\necho "button program started with: $*" > "%s"\n' "$web/pressed.txt" > "$press"
chmod 755 "$press"
printf '<ocpbuttons>\n\t<displaystring>Demo</displaystring>\n\t<button>\n\t\t<buttonnumber>1</buttonnumber>\n\t\t<text>Scan to folder</text>\n\t\t<program>%s</program>\n\t\t<owner>any</owner>\n\t\t<argument>--profile</argument>\n\t\t<argument>web</argument>\n\t</button>\n</ocpbuttons>' \
  "$press" > "$web/channel/test.buttons"
printf '{"EventSeqNum":"1","Event":"1","Source":"ADF"}' > "$web/events/1.json"
VSQ_QUORTSTASVSSCANNERSERVICE=1 VSQ_OVERRIDEINI="$web/override.ini" "$build/sim/scannerweb/webchannel" \
  "$web/channel" demo 30 > "$web/channel.out" 2>&1 || true
echo "   the requests the scanner saw (demo-out/web/requests.log):"
python3 -c 'import json,sys
for line in open(sys.argv[1]):
    r = json.loads(line); print("     %s /%s%s" % (r["method"], r["path"], "?" + r["query"] if r["query"] else ""))' \
  "$web/requests.log" | head -n 8
echo "   the events record (demo-out/web/channel/test.events):"
sed 's/^/     /' "$web/channel/test.events" 2>/dev/null || echo "     (none)"
echo
for _ in $(seq 1 100); do [ -s "$web/pressed.txt" ] && break; sleep 0.1; done
sed 's/^/   /' "$web/pressed.txt" 2>/dev/null || echo "   (the program did not start)"
exec 4>&-
wait "$webpid" || true

echo
echo "== 17. the driver assistant settles a multifed sheet of a duplex scan"
# The duplex model's multifeed response holds a multifed sheet at the exit
# for the user: the assistpanel stand-in beside the library is shown the
# sheet's two pages, ends them, and answers the scanner's request; the host
# gets every other page.  The assistant's transcript goes to
# demo-out/assistant/.
assist="$root/assistant"
folder="$root/opt/velmora/simduplex"
mkdir -p "$assist" "$root/batch-assist" "$root/scan-assist"
cp "$build/sim/scanpanel/assistpanel" "$folder/assistpanel"
printf 'imageend now\n' > "$assist/script.txt"
n=0
{
  task "<interfaceopen><callername>demo</callername><simulate><simulation>on</simulation><simmodel>simduplex</simmodel></simulate></interfaceopen>"
  task "<sessionbegin><language>en_usa</language></sessionbegin>"
  task "<set><id>inputdocument</id><valuecurrent>twosided</valuecurrent></set>"
  task "<set><id>multifeedlengthenabled</id><valuecurrent>true</valuecurrent></set>"
  task "<set><id>multifeedresponse</id><valuecurrent>interactiveholdpaperatexit</valuecurrent></set>"
  task "<scanbegin/>"
} > "$root/tasks/assist-begin.xml"
n=20
{
  task "<scanend/>"
  task "<sessionend/>"
  task "<interfaceclose/>"
} > "$root/tasks/assist-end.xml"
SIM_DEVICELIB_MULTIFEED=2 ASSISTPANEL_SCRIPT="$assist/script.txt" ASSISTPANEL_TRANSCRIPT="$assist/transcript.txt" \
  VSQ_OVERRIDEINI="$root/override.ini" \
  "$host" "$folder/libdrv.so" osxml "$root/tasks/driver.xml" batch "$folder/lib/device.so" 3 "$root/batch-assist" \
  tasks DriverEntry "$root/tasks/assist-begin.xml" scan "$root/scan-assist" \
  tasks DriverEntry "$root/tasks/assist-end.xml" |
  grep -E '<status>|^getoutput|^imageend' | sed 's/^/   /'
echo "   what the assistant got and sent (demo-out/assistant/transcript.txt):"
python3 - "$assist/transcript.txt" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read().decode(errors='replace')
for m in re.finditer(r"^(SENT|RECV) (\d+)\n", data, re.M):
    kind, text = m.group(1), data[m.end():m.end() + int(m.group(2))]
    command = re.search(r"<task[^>]*>\s*<(\w+)", text)
    extra = re.search(r"<(imagefilename|useraction)>([^<]*)<", text)
    print("     %s %s%s" % (kind, command.group(1) if command else "?",
                           " " + extra.group(2).rsplit('/', 1)[-1] if extra else ""))
PY
echo "   pages the host got: $(ls "$root/scan-assist" | tr '\n' ' ')"

echo
echo "== 18. the sort manager on the simulated sorting model: a set, then a get reads it back"
# The sorting model's inquiry reports barcode, multifeed, patch and size
# sorting.  A <sortmgrset> of barcode and patch rules, then a <sortmgrget>
# of every feature; the get's report is read by xmllint and summed up.
sortout="$root/sort"
folder="$root/opt/velmora/simsort"
mkdir -p "$sortout"
install_model "$folder"
sortset="<sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable>"
sortset+="<sortbarcoderulegroup><sortbarcodepaperdestination>lowertray</sortbarcodepaperdestination>"
sortset+="<sortbarcoderule><sortbarcodetype>qrcode</sortbarcodetype><sortbarcodecomparemode>string</sortbarcodecomparemode>"
sortset+="<sortbarcodecomparemodestring>startswith</sortbarcodecomparemodestring>"
sortset+="<sortbarcodecomparestring><![CDATA[INV<&>]]></sortbarcodecomparestring></sortbarcoderule></sortbarcoderulegroup>"
sortset+="</sortbarcodeconfig><sortpatchconfig><sortpatchenable>true</sortpatchenable>"
sortset+="<sortpatchrule><sortpatchtype>patchtype2</sortpatchtype><sortpatchpaperdestination>rearexit</sortpatchpaperdestination>"
sortset+="</sortpatchrule></sortpatchconfig>"
sortget="<sortmgrget><sortbarcodeconfig></sortbarcodeconfig><sortmultifeedconfig></sortmultifeedconfig>"
sortget+="<sortpatchconfig></sortpatchconfig><sortsizeconfig></sortsizeconfig></sortmgrget>"
n=0
{
  task "<interfaceopen><callername>demo</callername><simulate><simulation>on</simulation><simmodel>simsort</simmodel></simulate></interfaceopen>"
  task "<sessionbegin><language>en_usa</language></sessionbegin>"
  task "<sortmgrsend><sortmgrset>$sortset</sortmgrset></sortmgrsend>"
  task "<sortmgrsend>$sortget</sortmgrsend>"
  task "<sessionend/>"
  task "<interfaceclose/>"
} > "$root/tasks/sort.xml"
VSQ_OVERRIDEINI="$root/override.ini" "$host" "$folder/libdrv.so" osxml "$root/tasks/driver.xml" \
  tasks DriverEntry "$root/tasks/sort.xml" > "$sortout/replies.txt"
grep -E '<status>|<sortmgrreporttype>' "$sortout/replies.txt" | sed 's/^/   /'
python3 - "$sortout/replies.txt" "$sortout" <<'PY'
import re, subprocess, sys
replies = open(sys.argv[1], encoding="utf-8", errors="replace").read().split("DriverEntry reply:\n")[1:]
get = replies[3]
path = sys.argv[2] + "/sortmgrget.xml"
open(path, "w", encoding="utf-8").write(get)
lint = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
print("   xmllint of the get's reply (demo-out/sort/sortmgrget.xml): %s" % ("well-formed" if lint.returncode == 0 else lint.stderr.strip()))
def value(text, name):
    m = re.search(r"<id>%s</id>\s*<access>(\w+)</access>\s*<valuecurrent>(.*?)</valuecurrent>" % name, text, re.S)
    return "%s (%s)" % (m.group(2), m.group(1)) if m else "-"
for feature in ("barcode", "multifeed", "patch", "size"):
    block = re.search(r"<sort%sconfig>(.*?)</sort%sconfig>" % (feature, feature), get, re.S)
    if not block:
        print("     %-9s not reported" % feature)
        continue
    body = block.group(1)
    print("     %-9s enable %s" % (feature, value(body, "sort%senable" % feature)))
    for group in re.findall(r"<sortbarcoderulegroup>(.*?)</sortbarcoderulegroup>", body, re.S):
        print("       group to %s" % value(group, "sortbarcodepaperdestination"))
        for rule in re.findall(r"<sortbarcoderule>(.*?)</sortbarcoderule>", group, re.S):
            print("         rule: type %s, compare %s %s" % (value(rule, "sortbarcodetype"),
                  value(rule, "sortbarcodecomparemodestring"), value(rule, "sortbarcodecomparestring")))
    for rule in re.findall(r"<sortpatchrule>(.*?)</sortpatchrule>", body, re.S):
        print("       rule: %s to %s" % (value(rule, "sortpatchtype"), value(rule, "sortpatchpaperdestination")))
PY

echo
echo "== 19. a batch in grey with JPEG compression, then one in black and white with group 4"
# The host enables the colour windows of both sides and asks them for grey
# (gray_8) with JPEG compression; then the bitonal windows, compressed with
# group 4.  The device and image-processing stand-ins deliver what each
# window asks, as TIFF files; tiffinfo reads each one whole (-D), and its
# photometric interpretation, bits per sample and compression are shown.
formats() {
  local kind=$1 format=$2 compression=$3
  local windows="<value>front${kind}_00</value><value>rear${kind}_00</value>"
  local on="<cameratype>frontrear</cameratype><windowtype>$kind</windowtype>"
  echo "<set><id>windowenabledlist</id><list>$windows</list></set>|<set><id>imageformat</id>$on<valuecurrent>$format</valuecurrent></set>|<set><id>compressionmode</id>$on<valuecurrent>$compression</valuecurrent></set>"
}
for asked in "color gray_8 jpeg gray-jpeg min-is-black JPEG" "bitonal bw group4 bw-group4 min-is-white CCITT_Group_4"; do
  read -r kind format compression name photometric scheme <<< "$asked"
  scheme=${scheme//_/ }
  echo "   asked: $format, $compression"
  scan_model simduplex twosided 2 "$name" "$(formats "$kind" "$format" "$compression")"
  if grep '^getoutput: reportimage' "$root/tasks/$name-replies.txt" | grep -qv ", $format, $compression)"; then
    echo "demo: an image report of the $name batch names another format or compression" >&2
    exit 1
  fi
  for f in "$root/scan-$name"/*; do
    tiffinfo -D "$f" > /dev/null 2>&1 || { echo "demo: tiffinfo cannot read $f whole" >&2; exit 1; }
    info=$(tiffinfo "$f" 2>/dev/null)
    grep -q "Photometric Interpretation: $photometric" <<< "$info" && grep -q "Compression Scheme: $scheme" <<< "$info" ||
      { echo "demo: $f is not $format with $compression" >&2; exit 1; }
  done
  echo "   every image read whole by tiffinfo -D: each $photometric, compression scheme $scheme, as asked"
done
