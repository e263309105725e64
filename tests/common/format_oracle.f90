! Writes the table of formatted records that fortran_format_test.cpp checks
! the C++ formatter against: every case is one formatted WRITE, done here by
! gfortran itself, so the table is what gfortran prints.
!
! The table goes to standard output; each case is
!   = <format>                      the format
!   I <n> | R <x> | L <T|F> | A |<text>|   one line per item, in order
!   |<record>|                      one line per record the WRITE produced
! Reals are printed with 18 significant digits, which gives back the same
! double. The records are read back byte for byte from a scratch file, so
! their leading and trailing blanks are exact.
!
! Rebuild the table after changing the cases:
!   gfortran tests/common/format_oracle.f90 -o /tmp/format_oracle
!   (cd /tmp && ./format_oracle) > tests/data/format_oracle.txt
program format_oracle
  use, intrinsic :: iso_fortran_env, only: int64, real64
  use, intrinsic :: ieee_arithmetic, only: ieee_value, ieee_quiet_nan, ieee_positive_inf, &
                                           ieee_negative_inf
  implicit none
  character(len=*), parameter :: scratch = 'format_oracle.scratch'
  real(real64) :: nan, inf, ninf, mzero
  integer :: u

  nan = ieee_value(1.0_real64, ieee_quiet_nan)
  inf = ieee_value(1.0_real64, ieee_positive_inf)
  ninf = ieee_value(1.0_real64, ieee_negative_inf)
  mzero = -0.0_real64

  ! --- Iw, Iw.m ------------------------------------------------------------
  call i('(I5)', 42_int64)
  call i('(I5)', -42_int64)
  call i('(I5)', 0_int64)
  call i('(I1)', 0_int64)
  call i('(I3)', 999_int64)
  call i('(I3)', 1000_int64)            ! overflow: asterisks
  call i('(I3)', -99_int64)
  call i('(I3)', -100_int64)            ! the sign needs a column too
  call i('(I2)', 100_int64)             ! row 100 in a 2-column field
  call i('(I20)', -huge(1_int64) - 1)
  call i('(I6.4)', 42_int64)
  call i('(I6.4)', -42_int64)
  call i('(I4.4)', -42_int64)           ! zeros and sign overflow
  call i('(I3.3)', 7_int64)
  call i('(I5.0)', 0_int64)             ! zero with no digits: all blanks
  call i('(I5.0)', 3_int64)
  call i('(I0)', -123_int64)

  ! --- Fw.d ----------------------------------------------------------------
  call r('(F10.3)', 3.14159_real64)
  call r('(F10.3)', -3.14159_real64)
  call r('(F10.3)', 0.0_real64)
  call r('(F8.2)', mzero)
  call r('(F8.2)', -0.001_real64)       ! rounds to zero, keeps its sign
  call r('(F6.3)', 9.9999996_real64)    ! rounding rolls over into a new digit
  call r('(F5.3)', 9.9999996_real64)
  call r('(F4.3)', 0.5_real64)          ! no room for the optional leading zero
  call r('(F5.4)', 0.5_real64)
  call r('(F6.4)', 0.5_real64)
  call r('(F5.4)', -0.5_real64)
  call r('(F6.4)', -0.5_real64)
  call r('(F7.4)', -0.5_real64)
  call r('(F5.2)', 0.125_real64)        ! exact binary ties go to even
  call r('(F5.2)', 0.375_real64)
  call r('(F5.0)', 2.5_real64)
  call r('(F5.0)', 3.5_real64)
  call r('(F5.2)', 0.145_real64)        ! not a tie in binary
  call r('(F1.0)', 0.0_real64)
  call r('(F2.0)', 0.0_real64)
  call r('(F3.1)', 0.0_real64)
  call r('(F2.1)', 0.0_real64)
  call r('(F4.0)', -0.4_real64)
  call r('(F12.0)', 123456.5_real64)
  call r('(F10.3)', 1.0e300_real64)
  call r('(F12.5)', 1.0e-300_real64)
  call r('(F25.1)', 1.0e20_real64)

  ! --- Ew.d, Ew.dEe, ESw.d ---------------------------------------------------
  call r('(E16.8)', 1.0_real64)
  call r('(E16.8)', -1.0_real64)
  call r('(E16.8)', 123.456_real64)
  call r('(E16.8)', 1.0e-5_real64)
  call r('(E16.8)', 0.0_real64)
  call r('(E16.8)', mzero)
  call r('(E16.8)', 9.999999999_real64)  ! rolls over to the next exponent
  call r('(E16.8)', 1.0e99_real64)
  call r('(E16.8)', 1.0e100_real64)      ! three exponent digits drop the E
  call r('(E16.8)', -1.0e100_real64)
  call r('(E16.8)', 1.0e-99_real64)
  call r('(E16.8)', 1.0e-100_real64)
  call r('(E16.8)', 1.0e-101_real64)
  call r('(E16.8)', 1.0e-300_real64)
  call r('(E16.8)', nearest(0.0_real64, 1.0_real64))  ! the smallest subnormal
  call r('(E16.8)', huge(1.0_real64))
  call r('(E12.3)', 0.125_real64)
  call r('(E12.3)', 1.125_real64)
  call r('(E9.3)', -1.0_real64)          ! no leading zero
  call r('(E10.3)', -1.0_real64)
  call r('(E8.3)', -1.0_real64)          ! too narrow
  call r('(E16.8E3)', 1.0e100_real64)
  call r('(E16.8E3)', 1.0_real64)
  call r('(E16.8E2)', 1.0e100_real64)    ! exponent does not fit: asterisks
  call r('(E16.8E1)', 1.0e5_real64)
  call r('(E16.8E1)', 1.0e10_real64)
  call r('(ES16.8)', 1.0_real64)
  call r('(ES16.8)', 12345.678_real64)
  call r('(ES16.8)', -0.000123_real64)
  call r('(ES16.8)', 0.0_real64)
  call r('(ES16.8)', 1.0e100_real64)
  call r('(ES16.8)', 1.0e-100_real64)
  call r('(ES12.4)', 9.99996_real64)
  call r('(ES12.1)', 1.25_real64)
  call r('(ES12.3E3)', 1.0e100_real64)
  call r('(ES12.3E1)', 1.0e-10_real64)

  ! --- kP ----------------------------------------------------------------------
  call r('(1PE16.8)', 123.456_real64)
  call r('(1PE16.8)', -123.456_real64)
  call r('(1PE16.8)', 0.0_real64)
  call r('(1PE16.8)', 9.999999999_real64)
  call r('(1PE16.8)', 1.0e100_real64)
  call r('(1PE16.8)', 1.0e-100_real64)
  call r('(1PE16.8)', 1.0e-99_real64)
  call r('(0PE16.8)', 123.456_real64)
  call r('(2PE16.8)', 123.456_real64)
  call r('(2PE16.8)', 0.0_real64)
  call r('(-1PE16.8)', 123.456_real64)
  call r('(1PF10.3)', 1.23456_real64)   ! P scales F output too
  call r('(-2PF10.4)', 1.23456_real64)
  call r('(-2PF10.1)', 1234.5_real64)   ! rounding left of the units digit
  call r('(3PES12.4)', 1.5_real64)      ! and leaves ES alone

  ! --- Gw.d ----------------------------------------------------------------------
  call r('(G12.5)', 0.0_real64)
  call r('(G12.5)', mzero)
  call r('(G12.5)', 0.0999994_real64)   ! below 0.1 after rounding: E form
  call r('(G12.5)', 0.0999996_real64)   ! rounds up to 0.1: fixed form
  call r('(G12.5)', 0.1_real64)
  call r('(G12.5)', 0.5_real64)
  call r('(G12.5)', 0.99999_real64)
  call r('(G12.5)', 0.999996_real64)
  call r('(G12.5)', 5.0_real64)
  call r('(G12.5)', -123.456_real64)
  call r('(G12.5)', 9999.95_real64)
  call r('(G12.5)', 99999.4_real64)
  call r('(G12.5)', 99999.5_real64)     ! rounds to 10^5: E form
  call r('(G12.5)', 1.0e5_real64)
  call r('(G12.5)', -1.0e5_real64)
  call r('(G12.5)', 1.0e-300_real64)
  call r('(G12.5)', 1.0e300_real64)
  call r('(G12.5)', 1.0e-3_real64)
  call r('(G13.5)', 1.5_real64)
  call r('(G13.5)', -1.5_real64)
  call r('(G13.5)', 12345.6_real64)
  call r('(G13.5)', 1.0e-3_real64)
  call r('(G13.5)', -2.5e10_real64)
  call r('(G13.5)', 0.0_real64)
  call r('(G10.5)', 1.0e-3_real64)      ! E form too wide
  call r('(G5.1)', 1.0_real64)          ! fixed part too narrow
  call r('(G12.5E3)', 5.0_real64)       ! Ee widens the trailing blanks
  call r('(G12.5E3)', 5.0e10_real64)
  call r('(1PG12.5)', 5.0e10_real64)    ! the scale factor applies in E form
  call r('(1PG12.5)', 5.0_real64)       ! but not in fixed form

  ! --- NaN and Infinity --------------------------------------------------------------
  call r('(F12.2)', nan)
  call r('(E16.8)', nan)
  call r('(G12.5)', nan)
  call r('(F2.0)', nan)
  call r('(F12.2)', inf)
  call r('(F12.2)', ninf)
  call r('(E16.8)', ninf)
  call r('(F8.0)', inf)
  call r('(F8.0)', ninf)
  call r('(F9.0)', ninf)
  call r('(F4.0)', ninf)
  call r('(F3.0)', ninf)
  call r('(F3.0)', inf)

  ! --- L, A ------------------------------------------------------------------------
  call l('(L5)', .true.)
  call l('(L5)', .false.)
  call l('(L1)', .true.)
  call a('(A4)', 'ABCDEFG')             ! the leftmost w characters
  call a('(A4)', 'AB')                  ! right-justified
  call a('(A4)', 'WXYZ')
  call a('(A)', 'hello ')
  call a('(A1)', 'xyz')
  call a('(1X,A)', '')

  ! --- positioning and literals -----------------------------------------------------
  call i('(1X,I3)', 7_int64)
  call i('(I3,5X,I3)', 7_int64)         ! stops at the second I3; no trailing blanks
  call iv('(I3,5X,I3)', [7_int64, 8_int64])
  call i('(T10,I3)', 7_int64)
  call i('(I5,TL3,"ab")', 12345_int64)  ! overwrites
  call i('(I5,T2,"ab")', 12345_int64)
  call i('(I2,TR3,"ab")', 12_int64)
  call i('(I2,TL5,"ab")', 12_int64)     ! cannot go left of column 1
  call i('("value",I3," units")', 7_int64)
  call i("('it''s',1X,""say """"hi"""""",I2)", 7_int64)

  ! --- records ------------------------------------------------------------------
  call iv('(I3/I3)', [1_int64, 2_int64])
  call iv('(I3,//,I3)', [1_int64, 2_int64])
  call i('(/,I3)', 1_int64)
  call i('(I3,/)', 1_int64)             ! the slash after the last item still runs
  call i('(I3,/,I3)', 1_int64)
  call i('(I3,:,/,I3)', 1_int64)        ! the colon stops it
  call i('(I3,:," tail")', 1_int64)
  call i('(I3," tail")', 1_int64)
  call iv('(I3,:," tail")', [1_int64, 2_int64])
  call iv('(I3)', [integer(int64) ::])  ! no items: one empty record
  call iv('(" header",I3)', [integer(int64) ::])

  ! --- repeat counts, groups and reversion ---------------------------------------------
  call iv('(3I3)', [1_int64, 2_int64, 3_int64, 4_int64, 5_int64])
  call iv('(2(1X,2(I2)))', [1_int64, 2_int64, 3_int64, 4_int64])
  call iv('(I3,(2I4))', [1_int64, 2_int64, 3_int64, 4_int64, 5_int64, 6_int64, 7_int64])
  call iv('(2I3,(1X,I2),I1)', [1_int64, 2_int64, 3_int64, 4_int64, 5_int64, 6_int64, 7_int64])
  call iv('("a",2(I2,I2),"b")', [1_int64, 2_int64, 3_int64, 4_int64, 5_int64, 6_int64, &
                                 7_int64, 8_int64, 9_int64])
  call iv('(I2,(I3,(I4)),I5)', [1_int64, 2_int64, 3_int64, 4_int64, 5_int64, 6_int64, 7_int64])
  call rv('(1P,E12.4,F8.3,/,(F8.3))', [1.5_real64, 2.5_real64, 3.5_real64])
  call rv('(1PE12.4,E12.4)', [1.5_real64, 2.5_real64])       ! P holds for the rest
  call rv('(1PE12.4,0PE12.4)', [1.5_real64, 2.5_real64])
  call rv('(2F6.1)', [1.0_real64, 2.0_real64, 3.0_real64, 4.0_real64, 5.0_real64])

  ! --- mixed items: the layouts of the diagnostic dumps ------------------------------------
  call begin('(/1X,2A4,2A4,6(I4,1PE16.8):/(17X,6(I4,1PE16.8)))')
  call item_a('TITL'); call item_a('E   '); call item_a('FIL '); call item_a('    ')
  call item_i(1_int64); call item_r(1.0_real64); call item_i(2_int64); call item_r(-2.5_real64)
  call item_i(3_int64); call item_r(0.0_real64); call item_i(4_int64); call item_r(1.0e100_real64)
  call item_i(5_int64); call item_r(-1.0e-100_real64); call item_i(6_int64); call item_r(3.0_real64)
  call item_i(7_int64); call item_r(7.0_real64)
  write(u, '(/1X,2A4,2A4,6(I4,1PE16.8):/(17X,6(I4,1PE16.8)))') 'TITL', 'E   ', 'FIL ', '    ', &
      1_int64, 1.0_real64, 2_int64, -2.5_real64, 3_int64, 0.0_real64, 4_int64, 1.0e100_real64, &
      5_int64, -1.0e-100_real64, 6_int64, 3.0_real64, 7_int64, 7.0_real64
  call finish()

  call begin('(1X,A4,I3,G12.5,L5)')
  call item_a('ROW'); call item_i(12_int64); call item_r(0.25_real64); call item_l(.true.)
  write(u, '(1X,A4,I3,G12.5,L5)') 'ROW', 12_int64, 0.25_real64, .true.
  call finish()

contains

  ! Starts a case: prints the format and opens the scratch file on unit u.
  subroutine begin(fmt)
    character(len=*), intent(in) :: fmt
    write(*, '(A)') '= ' // fmt
    open(newunit=u, file=scratch, status='replace', form='formatted', action='write')
  end subroutine

  ! Ends a case: prints the records the WRITE left in the scratch file.
  subroutine finish()
    character(len=:), allocatable :: bytes
    integer :: v, n, start, k
    close(u)
    open(newunit=v, file=scratch, status='old', access='stream', form='unformatted', action='read')
    inquire(unit=v, size=n)
    allocate(character(len=n) :: bytes)
    if (n > 0) read(v) bytes
    close(v, status='delete')
    start = 1
    do k = 1, n
      if (bytes(k:k) == achar(10)) then
        write(*, '(A)') '|' // bytes(start:k - 1) // '|'
        start = k + 1
      end if
    end do
  end subroutine

  subroutine item_i(n)
    integer(int64), intent(in) :: n
    write(*, '("I ",I0)') n
  end subroutine

  subroutine item_r(x)
    real(real64), intent(in) :: x
    write(*, '("R ",ES26.17E3)') x
  end subroutine

  subroutine item_l(b)
    logical, intent(in) :: b
    write(*, '("L ",L1)') b
  end subroutine

  subroutine item_a(s)
    character(len=*), intent(in) :: s
    write(*, '(A)') 'A |' // s // '|'
  end subroutine

  subroutine i(fmt, n)
    character(len=*), intent(in) :: fmt
    integer(int64), intent(in) :: n
    call begin(fmt)
    call item_i(n)
    write(u, fmt) n
    call finish()
  end subroutine

  subroutine iv(fmt, ns)
    character(len=*), intent(in) :: fmt
    integer(int64), intent(in) :: ns(:)
    integer :: k
    call begin(fmt)
    do k = 1, size(ns)
      call item_i(ns(k))
    end do
    write(u, fmt) ns
    call finish()
  end subroutine

  subroutine r(fmt, x)
    character(len=*), intent(in) :: fmt
    real(real64), intent(in) :: x
    call begin(fmt)
    call item_r(x)
    write(u, fmt) x
    call finish()
  end subroutine

  subroutine rv(fmt, xs)
    character(len=*), intent(in) :: fmt
    real(real64), intent(in) :: xs(:)
    integer :: k
    call begin(fmt)
    do k = 1, size(xs)
      call item_r(xs(k))
    end do
    write(u, fmt) xs
    call finish()
  end subroutine

  subroutine l(fmt, b)
    character(len=*), intent(in) :: fmt
    logical, intent(in) :: b
    call begin(fmt)
    call item_l(b)
    write(u, fmt) b
    call finish()
  end subroutine

  subroutine a(fmt, s)
    character(len=*), intent(in) :: fmt, s
    call begin(fmt)
    call item_a(s)
    write(u, fmt) s
    call finish()
  end subroutine

end program format_oracle
