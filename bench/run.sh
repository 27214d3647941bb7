#!/usr/bin/env bash
# Extraction benchmark. Makes a mixed corpus (text-like and random files,
# reproducible from the seed) and an incompressible one, packs them with
# krvpack, and times in one run, as medians of interleaved repetitions:
#   krv      full extraction with the native krvreader
#   inflate  zlib inflate alone of the same compressed stream, to a file
#   igzip    igzip -d (ISA-L's inflate) of the same deflate data in a gzip
#            wrapper, to a file on the same disk
#   decrypt  sector decryption alone over the whole payload
#   gpg      gpg --decrypt of the same corpus as one tar (CAST5 + zlib)
#   wine     krvreader.exe under Wine on the same archive
#   random   krvreader and inflate alone on the incompressible corpus
# then the cipher benchmark and, for reference, openssl's CAST5 speed.
#
# Usage: bench/run.sh [--size MiB] [--random-size MiB] [--reps N] [--seed S]
#                     [--jobs krv,inflate,igzip,decrypt,gpg,wine,random] [--no-cipher]
#                     [--data DIR]
# Needs scripts/build.sh first. The corpora live in build/bench-data (or DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
size=256
random_size=256
reps=5
seed=1
jobs="krv,inflate,igzip,decrypt,gpg,wine,random"
cipher=1
data="$root/build/bench-data"
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --random-size) random_size=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --no-cipher) cipher=0; shift ;;
    --data) data=$2; shift 2 ;;
    *) sed -n '/^# Usage/,/^# Needs/p' "$0" >&2; exit 2 ;;
  esac
done
want() { [[ ",$jobs," == *",$1,"* ]]; }

lin="$root/build/linux"
reader="$lin/krvreader"
krvpack="$lin/tools/krvpack"
corpus_tool="$lin/bench/krv_make_corpus"
payload_tool="$lin/bench/krv_payload_tool"
cipher_bench="$lin/bench/krv_cipher_bench"
reader_exe="$root/build/windows/krvreader.exe"
pass="bench passphrase"
for b in "$reader" "$krvpack" "$corpus_tool" "$payload_tool" "$cipher_bench"; do
  [ -x "$b" ] || { echo "missing $b: run scripts/build.sh first" >&2; exit 1; }
done
if want wine && [ ! -f "$reader_exe" ]; then
  echo "missing $reader_exe: run scripts/build.sh first" >&2; exit 1
fi

mkdir -p "$data"
cd "$data"
export GNUPGHOME="$data/gnupg"
gpg_opts=(--batch --quiet --yes --pinentry-mode loopback --passphrase "$pass")
cleanup() {
  if [ -d "$GNUPGHOME" ]; then gpgconf --homedir "$GNUPGHOME" --kill gpg-agent 2>/dev/null || true; fi
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
}
trap cleanup EXIT

bytes_of() { find "$1" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}'; }

# The corpus is kept between runs (same kind, size and seed); the archives
# and streams made from it are rebuilt, so they follow the current programs.
prepare() {
  local kind=$1 mib=$2
  if [ "$(cat "corpus-$kind.stamp" 2>/dev/null)" != "$mib $seed" ]; then
    echo "making the $kind corpus ($mib MiB, seed $seed)"
    rm -rf "corpus-$kind" "corpus-$kind.stamp"
    mkdir "corpus-$kind"
    "$corpus_tool" "corpus-$kind/$kind" "$mib" "$seed" "$kind"
    echo "$mib $seed" > "corpus-$kind.stamp"
  fi
  echo "packing the $kind corpus"
  rm -f "$kind.vxa"
  "$krvpack" --passphrase "$pass" --iterations 256 --level 6 "$kind.vxa" "corpus-$kind/$kind"
  "$payload_tool" stream "$kind.vxa" "$pass" "$kind.zlib"
}

prepare mixed "$size"
if want igzip; then
  # The payload's deflate data between a gzip header and trailer: igzip
  # reads gzip only.
  python3 - mixed.zlib mixed.gz <<'EOF'
import struct, sys, zlib
stream = open(sys.argv[1], "rb").read()
plain = zlib.decompress(stream)
with open(sys.argv[2], "wb") as out:
    out.write(b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff")
    out.write(stream[2:-4])
    out.write(struct.pack("<II", zlib.crc32(plain), len(plain) & 0xFFFFFFFF))
EOF
fi
if want random; then prepare random "$random_size"; fi
if want gpg; then
  echo "encrypting the mixed corpus with gpg"
  mkdir -p -m 700 "$GNUPGHOME"
  tar -cf mixed.tar -C corpus-mixed mixed
  # Minimal key stretching on both sides: the bulk work is what is compared.
  gpg "${gpg_opts[@]}" --symmetric --cipher-algo CAST5 --compress-algo zlib -z 6 \
    --s2k-digest-algo SHA1 --s2k-count 1024 -o mixed.tar.gpg mixed.tar 2>gpg.log ||
    { cat gpg.log >&2; exit 1; }
fi
if want wine; then
  source "$root/scripts/wine-env.sh"
  wineserver -p  # one server for every run: its start-up is not the program's
fi

# Sets cmd to the command of a job (run in $data, output below $2).
job_command() {
  local job=$1 out=$2
  case "$job" in
    krv) cmd=("$reader" --no-gui --passphrase "$pass" mixed.vxa "$out") ;;
    inflate) cmd=("$payload_tool" inflate mixed.zlib "$out/stream") ;;
    igzip) cmd=(igzip -d -q -o "$out/stream" mixed.gz) ;;
    decrypt) cmd=("$payload_tool" decrypt mixed.vxa "$pass") ;;
    gpg) cmd=(gpg "${gpg_opts[@]}" --decrypt -o "$out/mixed.tar" mixed.tar.gpg) ;;
    wine) cmd=(wine "$reader_exe" --no-gui --passphrase "$pass" mixed.vxa "$out") ;;
    krv-random) cmd=("$reader" --no-gui --passphrase "$pass" random.vxa "$out") ;;
    inflate-random) cmd=("$payload_tool" inflate random.zlib "$out/stream") ;;
  esac
}

# Checks the first run of each job: a benchmark of a wrong result is void.
verify_job() {
  local job=$1 out=$2
  case "$job" in
    krv | wine) diff -rq corpus-mixed/mixed "$out/mixed" ;;
    krv-random) diff -rq corpus-random/random "$out/random" ;;
    gpg) cmp mixed.tar "$out/mixed.tar" ;;
    *) true ;;
  esac
}

job_list=()
for j in krv inflate igzip decrypt gpg wine; do if want $j; then job_list+=("$j"); fi; done
if want random; then job_list+=(krv-random inflate-random); fi

: > times.txt
rm -f sizes.txt.new
for rep in $(seq 0 "$reps"); do
  for job in "${job_list[@]}"; do
    out="out-$job"
    rm -rf "$out"
    mkdir "$out"
    sync
    job_command "$job" "$out"
    t0=$(date +%s%N)
    if ! /usr/bin/time -f '%M %U %S' -o rss.txt "${cmd[@]}" >/dev/null 2>err.txt; then
      echo "$job failed:" >&2
      cat err.txt >&2
      exit 1
    fi
    t1=$(date +%s%N)
    if [ "$rep" -eq 0 ]; then
      verify_job "$job" "$out" || { echo "$job: wrong output" >&2; exit 1; }
      echo "$job output $(bytes_of "$out")" >> sizes.txt.new
    else
      echo "$job $((t1 - t0)) $(tail -n 1 rss.txt)" >> times.txt  # ns, KiB, user s, sys s
    fi
    rm -rf "$out"
  done
  if [ "$rep" -eq 0 ]; then mv sizes.txt.new sizes.txt; echo "warm-up and checks done; $reps timed rounds"; fi
done

echo
echo "== Extraction benchmark: medians of $reps interleaved runs (MB = 10^6 bytes of output)"
python3 - "$(bytes_of corpus-mixed/mixed)" "$(stat -c %s mixed.zlib)" \
  "$( [ -d corpus-random ] && bytes_of corpus-random/random || echo 0)" <<'EOF'
import statistics, sys
corpus, payload, random_corpus = (int(a) for a in sys.argv[1:4])
times, cpu, rss = {}, {}, {}
for line in open("times.txt"):
    job, ns, kib, user, system = line.split()
    times.setdefault(job, []).append(int(ns) / 1e9)
    cpu.setdefault(job, []).append(float(user) + float(system))
    rss[job] = max(rss.get(job, 0), int(kib))
sizes = {l.split()[0]: int(l.split()[2]) for l in open("sizes.txt")}
output = {"krv": corpus, "wine": corpus, "decrypt": payload, "krv-random": random_corpus,
          "inflate": sizes.get("inflate"), "inflate-random": sizes.get("inflate-random"),
          "igzip": sizes.get("igzip"),
          "gpg": sizes.get("gpg")}
label = {"krv": "krvreader extraction (native)", "inflate": "zlib inflate alone",
         "igzip": "igzip -d (ISA-L inflate) alone",
         "decrypt": "sector decryption alone", "gpg": "gpg --decrypt (CAST5+zlib)",
         "wine": "krvreader.exe under Wine", "krv-random": "krvreader, incompressible corpus",
         "inflate-random": "inflate alone, incompressible"}
med = {j: statistics.median(t) for j, t in times.items()}
print(f"mixed corpus: {corpus / 2**20:.1f} MiB in files, payload {payload / 2**20:.1f} MiB")
for job in label:
    if job in med:
        print(f"  {label[job]:34s} {med[job]:7.3f} s  {output[job] / med[job] / 1e6:8.1f} MB/s"
              f"   (cpu {statistics.median(cpu[job]):.2f} s)")
def ratio(text, value, goal):
    print(f"  {text:52s} {value:6.2f}" + (f"   (goal {goal})" if goal else ""))
if "krv" in med and "gpg" in med:
    ratio("krvreader speed / gpg speed", med["gpg"] / med["krv"], ">= 3.5")
if "krv" in med and "igzip" in med:
    ratio("krvreader time / igzip -d time", med["krv"] / med["igzip"], "<= 1.1")
if "krv" in med and "inflate" in med:
    ratio("krvreader time / zlib-inflate-alone time", med["krv"] / med["inflate"], "")
if "krv" in med and "wine" in med:
    ratio("Wine time / native time", med["wine"] / med["krv"], "<= 1.2")
if "krv-random" in med:
    print(f"  incompressible corpus ({random_corpus / 2**20:.1f} MiB): "
          f"{random_corpus / med['krv-random'] / 1e6:.1f} MB/s")
    if "gpg" in med:
        ratio("incompressible krvreader speed / gpg speed (mixed)",
              (random_corpus / med["krv-random"]) / (output["gpg"] / med["gpg"]), ">= 2.8")
for job in ("krv", "krv-random"):
    if job in rss:
        print(f"  peak memory of {label[job]}: {rss[job] / 1024:.1f} MiB max RSS   (goal <= 32)")
EOF

if [ "$cipher" -eq 1 ]; then
  echo
  echo "== Cipher benchmark (medians of 5)"
  "$cipher_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.3 --benchmark_out=cipher.json --benchmark_out_format=json 2>/dev/null |
    grep -E '^BM_.*_median'
  python3 - <<'EOF'
import json
runs = {b["run_name"]: b["bytes_per_second"] for b in json.load(open("cipher.json"))["benchmarks"]
        if b.get("aggregate_name") == "median"}
single, multi = runs["BM_Cast5EncryptSingle/64"], runs["BM_Cast5EncryptBlocks/64"]
print(f"  multi-block / single-block CAST5 (64 blocks): {multi / single:.2f}x   (goal >= 2.5)")
EOF
  echo "== openssl speed -evp cast5-ecb (reference, one block at a time)"
  openssl speed -evp cast5-ecb -provider legacy -provider default -seconds 2 -bytes 8192 2>/dev/null |
    tail -n 2
fi
