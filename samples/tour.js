// A short tour of the script language as the interpreter runs it now:
// functions and recursion, parameters by reference, strings, loops, switch,
// code blocks, and run-time errors caught as exceptions.

function fib(n)
{
   if (n < 2) return n
   return fib(n - 1) + fib(n - 2)
}

function swap(a, b)
{
   // Variables are passed by reference: the caller's change with these.
   var kept = a
   a = b
   b = kept
}

function describe(n)
{
   switch (n % 3) {
   case 0: return "fizz"
   case 1: return "one more"
   default: return "two more"
   }
}

function safeDivide(a, b)
{
   try {
      if (b == 0) return "no division by zero"
      return a / b
   } finally {
      calls = calls + 1
   }
}

? "Fibonacci numbers:"
line = ""
for (i = 0; i <= 15; i++) {
   line += fib(i) + " "
}
? line

x = "left"
y = "right"
swap(x, y)
? "After swap: " + x + ", " + y

for (i = 3; i < 6; i++) {
   ? i, describe(i)
}

calls = 0
? safeDivide(1, 4), safeDivide(1, 0), calls

square = {|n| n * n}
total = 0
i = 0
while (i < 10) {
   i++
   if (i % 2 == 0) continue
   total += square(i)
}
? "Sum of odd squares to 9:", total

try {
   ? "This name does not exist: " + missing
} catch (Exception e) {
   ? "Caught run-time error", e.code, "-", e.message
}

? "Integers overflow into floats:", 65536 * 32768
? "0.1 + 0.2 == 0.3 is", 0.1 + 0.2 == 0.3
