# fish completion for vantor and vantor-pick
#
# Asks the program itself: `vantor __complete <words> <current word>` prints
# one candidate per line ("word<TAB>description", as fish takes them) and
# then ":N", a directive whose bit 4 means "offer no file names". Installed as
# share/fish/vendor_completions.d/vantor.fish and .../vantor-pick.fish (fish
# loads the file named after the command).

# Runs the request once per command line and keeps the answer for both
# conditions below.
function __vantor_request
    set -l line (commandline -cp)
    if test "$line" = "$__vantor_last_line"
        return
    end
    set -g __vantor_last_line $line
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    set -g __vantor_candidates
    set -g __vantor_directive
    set -l out ($tokens[1] __complete $tokens[2..-1] "$current" 2>/dev/null)
    or return
    for item in $out
        if string match -qr '^:[0-9]+$' -- $item
            set -g __vantor_directive (string sub -s 2 -- $item)
        else if test -n "$item"
            set -a __vantor_candidates $item
        end
    end
end

function __vantor_candidates
    __vantor_request
    printf '%s\n' $__vantor_candidates
end

# File names only when there are no candidates and the directive allows them.
function __vantor_wants_files
    __vantor_request
    test -n "$__vantor_directive"
    and test (count $__vantor_candidates) -eq 0
    and test (math "floor($__vantor_directive / 4) % 2") -eq 0
end

for program in vantor vantor-pick
    complete -c $program -e
    complete -c $program -f -a '(__vantor_candidates)'
    complete -c $program -F -n __vantor_wants_files
end
